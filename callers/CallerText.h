#pragma once
// Texts between the list (code page 437) and the sysop's side (UTF-8), and
// the small text rules the commands share.
#include <string>
#include <string_view>

namespace callers {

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
// Equal as callers' names in code page 437: without regard to case, for
// A to Z and for the code page's letters that it has in both cases.
bool SameCallerName(std::string_view a, std::string_view b);

// "HH:MM", 00:00 to 23:59, as minutes of the day; -1 for anything else.
int MinuteOfDay(std::string_view time);
std::string TimeOfDay(int minuteOfDay);

} // namespace callers
