#pragma once
// Code page 437 glyphs as Unicode code points, and the way back.
#include <cstdint>
#include <string>

namespace host {

char32_t Cp437ToUnicode(uint8_t byte);
// 0 when the code point has no code page 437 glyph.
int UnicodeToCp437(char32_t codePoint);
std::string Utf8Encode(char32_t codePoint);

} // namespace host
