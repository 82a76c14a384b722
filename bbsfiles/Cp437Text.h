#pragma once
// Texts of the BBS's files, in code page 437: to and from UTF-8 for the
// sysop's side, and the small rules every reader of them shares.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bbsfiles {

// Code page 437 bytes as UTF-8; control bytes as they are.
std::string Cp437ToUtf8(std::string_view text);
// UTF-8 as code page 437; a character it has no glyph for becomes "?", and
// so does a byte that is not UTF-8.
std::string Utf8ToCp437(std::string_view text);
// The number of characters of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);

// Outer spaces and bytes 0 cut.
std::string Trimmed(std::string_view text);
// Equal without regard to the case of the letters A to Z (file names).
bool SameName(std::string_view a, std::string_view b);
// A caller's name with the case of its letters folded: A to Z and the code
// page's letters that it has in both cases. Equal keys, the same caller.
std::string NameKey(std::string_view name);
// Equal as callers' names in code page 437 (their NameKeys are equal).
bool SameCallerName(std::string_view a, std::string_view b);
// The text with "a".."z" changed to "A".."Z"; every other byte unchanged.
std::string UpperCaseText(std::string_view text);

// Decimal digits of the number, "-" before a negative one, no padding.
std::string DecimalText(int16_t number);

} // namespace bbsfiles
