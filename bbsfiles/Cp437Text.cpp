/*
 * Converts text between code page 437 and UTF-8 and holds the rules for trimming and comparing it.
 * There are two case rules: file names fold only A to Z, while callers' names also fold the code
 * page's own letter pairs. Both work on single bytes and ignore the locale, so a folded text keeps
 * its length. UTF-8 input is decoded one sequence at a time, and damaged input costs one byte and
 * yields a question mark instead of stopping the conversion.
 */
#include "bbsfiles/Cp437Text.h"

#include <cstdint>

#include "host/Cp437.h"

namespace bbsfiles {
namespace {

struct CasePair {
    uint8_t lower, upper;
};
// The letters of code page 437 beyond ASCII that it holds in both cases.
constexpr CasePair Cp437CasePairs[] = {
    {0x81, 0x9A},   // ü Ü
    {0x82, 0x90},   // é É
    {0x84, 0x8E},   // ä Ä
    {0x86, 0x8F},   // å Å
    {0x87, 0x80},   // ç Ç
    {0x91, 0x92},   // æ Æ
    {0x94, 0x99},   // ö Ö
    {0xA4, 0xA5},   // ñ Ñ
    {0xE5, 0xE4},   // σ Σ
    {0xED, 0xE8},   // φ Φ
};

// Folds towards upper case only. A letter without a partner in the table, such as 0x98 (ÿ), stays
// as it is.
char cp437Upper(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    // The cast matters where char is signed: 0x81 would otherwise be negative and never equal its
    // table entry.
    for (const CasePair& pair : Cp437CasePairs)
        if (static_cast<uint8_t>(c) == pair.lower)
            return static_cast<char>(pair.upper);
    return c;
}

constexpr char NoGlyph = '?';

// The code point of the UTF-8 sequence at text[at], and its length; a
// broken sequence is one byte of no character (code point 0).
char32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t& length)
{
    auto byte = static_cast<uint8_t>(text[at]);
    // The lead byte's top bits tell how many bytes follow: 110 one, 1110 two, 11110 three. A stray
    // continuation byte or any other pattern gives -1.
    int following = byte < 0x80 ? 0 : (byte >> 5) == 0x6 ? 1 : (byte >> 4) == 0xE ? 2 : (byte >> 3) == 0x1E ? 3 : -1;
    length = 1;
    if (following < 0)
        return 0;
    // Keeps the payload bits of the lead byte: mask 0x1F with one byte following, 0x0F with two,
    // 0x07 with three. For é (C3 A9) this leaves 3, and the loop makes it 3 * 64 + 0x29 = 0xE9.
    char32_t code = following == 0 ? byte : byte & (0x3F >> following);
    if (following > 0 && at + static_cast<std::size_t>(following) >= text.size())
        return 0;
    for (int i = 1; i <= following; ++i) {
        auto next = static_cast<uint8_t>(text[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Set only once the whole sequence has proved good. On the early returns length stays 1, so
    // the caller tries again at the very next byte.
    length = static_cast<std::size_t>(following) + 1;
    return code;
}

} // namespace

std::string Cp437ToUtf8(std::string_view text)
{
    std::string utf8;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        utf8 += byte < 0x80 ? std::string(1, c) : host::Utf8Encode(host::Cp437ToUnicode(byte));
    }
    return utf8;
}

std::string Utf8ToCp437(std::string_view text)
{
    std::string cp437;
    // Each pass moves on by at least one byte, because decodeUtf8 never reports a length of 0.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        char32_t code = decodeUtf8(text, at, length);
        at += length;
        if (code != 0 && code < 0x80)
            cp437 += static_cast<char>(code);
        else if (int glyph = code == 0 ? 0 : host::UnicodeToCp437(code); glyph > 0)
            cp437 += static_cast<char>(glyph);
        else
            cp437 += NoGlyph;
    }
    return cp437;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so the two bytes of é count once.
// The text is not checked for being valid UTF-8.
std::size_t Utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text)
        count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return count;
}

std::string Trimmed(std::string_view text)
{
    // Only the two ends are cut; padding between words stays, and a text of nothing but padding
    // becomes empty.
    auto padding = [](char c) { return c == ' ' || c == '\0'; };
    while (!text.empty() && padding(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && padding(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

bool SameName(std::string_view a, std::string_view b) { return UpperCaseText(a) == UpperCaseText(b); }

std::string NameKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = cp437Upper(c);
    return key;
}

bool SameCallerName(std::string_view a, std::string_view b)
{
    // Folding maps one byte to one byte, so names of different lengths can't have equal keys.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (cp437Upper(a[i]) != cp437Upper(b[i]))
            return false;
    return true;
}

std::string UpperCaseText(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string DecimalText(int16_t number) { return std::to_string(number); }

} // namespace bbsfiles
