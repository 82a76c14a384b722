#include "preview/PageBytes.h"

#include <algorithm>

namespace preview {
namespace {

constexpr char Escape = '\x1b';
constexpr long Columns = 80;
constexpr long TabWidth = 8;
// Longer sequences are no sequences libansilove acts on; their bytes stay
// text to it as to us.
constexpr std::size_t SequenceLimit = 64;
// Colour sequences without a reset among them are rare; past this many only
// the newest are kept.
constexpr std::size_t ColourLimit = 64;
constexpr long NumberLimit = 1000000;

bool isFinalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The parameters of ESC [ p1 ; p2 ... X, as texts.
std::vector<std::string_view> parametersOf(std::string_view sequence)
{
    std::string_view text = sequence.substr(2, sequence.size() - 3);
    std::vector<std::string_view> parameters;
    for (;;) {
        std::size_t semicolon = text.find(';');
        parameters.push_back(text.substr(0, semicolon));
        if (semicolon == std::string_view::npos)
            return parameters;
        text.remove_prefix(semicolon + 1);
    }
}

long numberOf(std::string_view text, long fallback)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fallback;
    long value = 0;
    for (char c : text)
        value = std::min(NumberLimit, value * 10 + (c - '0'));
    return value;
}

// SGR 0, or no parameter at all, sets every colour back.
bool resetsColours(std::string_view sequence)
{
    for (std::string_view parameter : parametersOf(sequence))
        if (numberOf(parameter, 0) == 0)
            return true;
    return false;
}

} // namespace

void PageBytes::add(std::string_view bytes)
{
    for (char byte : bytes)
        addByte(byte);
}

std::string PageBytes::page() const
{
    std::string page;
    for (const std::string& colour : coloursAtClear_)
        page += colour;
    return page + bytes_;
}

void PageBytes::addByte(char byte)
{
    if (parse_ == Parse::Escape) {
        if (byte == '[') {
            addToPage(byte);
            sequence_ += byte;
            parse_ = Parse::Sequence;
            return;
        }
        // Not a sequence: the byte is text.
        parse_ = Parse::Text;
    }
    if (parse_ == Parse::Sequence) {
        addToPage(byte);
        sequence_ += byte;
        if (isFinalByte(byte)) {
            parse_ = Parse::Text;
            endSequence(byte);
        } else if (sequence_.size() > SequenceLimit) {
            parse_ = Parse::Text;
        }
        return;
    }
    switch (byte) {
    case Escape:
        parse_ = Parse::Escape;
        sequence_.assign(1, Escape);
        addToPage(byte);
        return;
    case '\n':
        ++row_;
        column_ = 0;
        break;
    case '\r':
        column_ = 0;
        break;
    case '\t':
        column_ += TabWidth;
        break;
    default:
        if (!drawAt())
            return;
        break;
    }
    addToPage(byte);
}

void PageBytes::addToPage(char byte)
{
    if (bytes_.size() >= PageByteLimit)
        cut_ = true;
    else
        bytes_ += byte;
}

// A character drawn at the cursor, which then moves on. One that would land
// below the last row is left out: libansilove's canvas grows only with the
// characters it draws.
bool PageBytes::drawAt()
{
    row_ += column_ / Columns;
    column_ %= Columns;
    bool shown = row_ < PageRowLimit;
    if (++column_ == Columns) {
        column_ = 0;
        ++row_;
    }
    if (!shown)
        cut_ = true;
    return shown;
}

long PageBytes::parameter(std::size_t index, long fallback) const
{
    std::vector<std::string_view> parameters = parametersOf(sequence_);
    return index < parameters.size() ? numberOf(parameters[index], fallback) : fallback;
}

void PageBytes::endSequence(char final)
{
    switch (final) {
    case 'm':
        if (resetsColours(sequence_))
            colours_.clear();
        colours_.push_back(sequence_);
        if (colours_.size() > ColourLimit)
            colours_.erase(colours_.begin());
        break;
    case 'H':
    case 'f':
        row_ = std::max(parameter(0, 1), 1L) - 1;
        column_ = std::max(parameter(1, 1), 1L) - 1;
        break;
    case 'A':
        row_ = std::max(0L, row_ - std::max(parameter(0, 1), 1L));
        break;
    case 'B':
        row_ += std::max(parameter(0, 1), 1L);
        break;
    case 'C':
        column_ += std::max(parameter(0, 1), 1L);
        break;
    case 'D':
        column_ = std::max(0L, column_ - std::max(parameter(0, 1), 1L));
        break;
    case 's':
        savedRow_ = row_;
        savedColumn_ = column_;
        break;
    case 'u':
        row_ = savedRow_;
        column_ = savedColumn_;
        break;
    case 'J':
        if (sequence_ == "\x1b[2J")
            clearScreen();
        break;
    default:
        break;
    }
}

void PageBytes::clearScreen()
{
    coloursAtClear_ = colours_;
    bytes_.clear();
    cut_ = false;
    row_ = column_ = 0;
}

} // namespace preview
