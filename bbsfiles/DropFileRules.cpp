/*
 * Turns the raw text of drop files into bounded values. TextLines cuts a file's bytes into lines
 * and hands them out by number, and ReadNumber reads a line as a number. Input that does not fit
 * comes out as 0, empty or nullopt instead of an error, so a caller cannot tell a bad number from
 * a written 0.
 */
#include "bbsfiles/DropFileRules.h"

#include <algorithm>
#include <limits>

#include "bbsfiles/Cp437Text.h"

namespace bbsfiles {
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr char EndOfFile = 26;   // Ctrl-Z

} // namespace

int32_t ReadNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool hex = i < text.size() && text[i] == '$';
    if (hex)
        ++i;
    if (i == text.size())
        return 0;

    int64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = hex ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return 0;
        value = value * (hex ? 16 : 10) + digit;
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // The decimal bound is one above INT32_MAX to let -2147483648 through; a positive
        // 2147483648 is turned to 0 by the range check below.
        if (value > (hex ? 0xFFFFFFFFLL : 0x80000000LL))
            return 0;
    }
    // Hexadecimal digits are a 32-bit pattern: $FFFFFFFF becomes -1, and with a minus sign before
    // it 1.
    if (hex)
        value = static_cast<int32_t>(static_cast<uint32_t>(value));
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return 0;
    return static_cast<int32_t>(value);
}

// Both outputs are cleared before fullName is read, so it must not view either of them. "RED VAN
// FOX" gives "RED" and "VANFOX"; a leading space leaves the first name empty.
void SplitName(std::string_view fullName, std::string& firstName, std::string& lastName, bool zeroSeparates)
{
    firstName.clear();
    lastName.clear();
    auto isSeparator = [zeroSeparates](char c) { return c == ' ' || (zeroSeparates && c == '\0'); };
    std::size_t i = 0;
    while (i < fullName.size() && !isSeparator(fullName[i]))
        firstName.push_back(fullName[i++]);
    for (; i < fullName.size(); ++i)
        if (!isSeparator(fullName[i]))
            lastName.push_back(fullName[i]);
}

std::string JoinedName(std::string_view first, std::string_view last)
{
    std::string lastName = Trimmed(last);
    return Trimmed(first) + (lastName.empty() ? "" : " " + lastName);
}

// 40000 minutes become 32767, where a plain cast would give a negative count.
int16_t SessionMinutes(int32_t minutes)
{
    return static_cast<int16_t>(std::clamp<int32_t>(minutes, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

std::optional<uint8_t> NodeNumber(int32_t node)
{
    if (node < 0 || node > std::numeric_limits<uint8_t>::max())
        return std::nullopt;
    return static_cast<uint8_t>(node);
}

uint8_t PortNumber(int32_t port) { return NodeNumber(port).value_or(0); }

TextLines TextLines::FromBytes(std::string_view bytes, int count)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (static_cast<int>(lines.size()) < count && at < bytes.size() && bytes[at] != EndOfFile) {
        std::string line;
        while (at < bytes.size() && bytes[at] != EndOfFile && bytes[at] != '\n' && bytes[at] != '\r') {
            // Characters past the limit are read but dropped, so the rest of a long line does not
            // become the next line and shift the numbers after it.
            if (line.size() < LineLimit)
                line.push_back(bytes[at]);
            ++at;
        }
        bool carriageReturn = at < bytes.size() && bytes[at] == '\r';
        // Steps over CR or LF but leaves Ctrl-Z in place, where it stops the outer loop.
        if (at < bytes.size() && bytes[at] != EndOfFile)
            ++at;
        if (carriageReturn && at < bytes.size() && bytes[at] == '\n')
            ++at;
        lines.push_back(std::move(line));
    }
    return TextLines(std::move(lines));
}

std::string TextLines::line(int number) const
{
    if (number < 1 || static_cast<std::size_t>(number) > lines_.size())
        return {};
    return lines_[static_cast<std::size_t>(number) - 1];
}

} // namespace bbsfiles
