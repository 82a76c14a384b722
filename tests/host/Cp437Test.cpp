/*
 * Checks the translation between code page 437 bytes and Unicode in both directions, and the UTF-8
 * encoder beside it. The forward direction is held against two separate references, the C
 * library's converter and a table kept as a fixture, so a mistake in one of them does not hide a
 * mistake in the code. The way back is then tested with the forward result as its input.
 */
#include "host/Cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "tests/support/HostFiles.h"

namespace {

// The C library's own CP437 converter, as an independent reference.
char32_t ReferenceGlyph(uint8_t byte)
{
    // Naming the byte order keeps iconv from putting a byte order mark first, so the four bytes of
    // out hold just the one character.
    iconv_t converter = iconv_open("UTF-32LE", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return 0;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = 4;
    std::size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1))
        return 0;
    // Lowest byte first: B0h comes out as 91 25 00 00 and is put together as U+2591.
    return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
}

TEST(Cp437, PrintableAndHighHalfMatchTheReferenceConverter)
{
    // Below 20h and at 7Fh the converter gives control codes where the door shows pictures, so
    // those bytes are left to the tests below.
    for (int byte = 0x20; byte < 0x100; ++byte) {
        if (byte == 0x7F)
            continue;
        EXPECT_EQ(host::Cp437ToUnicode(static_cast<uint8_t>(byte)), ReferenceGlyph(static_cast<uint8_t>(byte)))
            << "byte " << byte;
    }
}

// Each of the 256 bytes against the standard table kept as a fixture
// (written from Python's cp437 codec and the standard pictures of 00h-1Fh
// and 7Fh), independent of the C library's converter.
TEST(Cp437, EveryByteShowsTheGlyphOfTheStandardTable)
{
    std::istringstream table(testing_support::ReadHostFile(testing_support::FixturePath("cp437-glyphs.txt")));
    int rows = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        unsigned byte = 0, glyph = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%2X U+%X", &byte, &glyph), 2) << line;
        // The row count doubles as the byte expected next, so a missing or repeated row stops the
        // test where it occurs; the final count catches a table that ends early.
        ASSERT_EQ(byte, static_cast<unsigned>(rows)) << "the table is out of order at " << line;
        EXPECT_EQ(static_cast<unsigned>(host::Cp437ToUnicode(static_cast<uint8_t>(byte))), glyph) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 256);
}

TEST(Cp437, ControlRangeShowsPictures)
{
    struct Case {
        uint8_t byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0, U' '},         {1, U'\u263A'},  {2, U'\u263B'},  {3, U'\u2665'},  {7, U'\u2022'},
        {8, U'\u25D8'},    {10, U'\u25D9'}, {13, U'\u266A'}, {16, U'\u25BA'}, {24, U'\u2191'},
        {27, U'\u2190'},   {31, U'\u25BC'}, {127, U'\u2302'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::Cp437ToUnicode(c.byte), c.glyph) << "byte " << int(c.byte);
}

TEST(Cp437, EveryByteComesBackFromItsGlyph)
{
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a space, the glyph of byte 32, and a space goes back
    // to 32.
    for (int byte = 1; byte < 256; ++byte) {
        char32_t glyph = host::Cp437ToUnicode(static_cast<uint8_t>(byte));
        EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " shares its glyph";
        EXPECT_EQ(host::UnicodeToCp437(glyph), byte);
    }
    EXPECT_EQ(host::UnicodeToCp437(U' '), 32);
    EXPECT_EQ(host::UnicodeToCp437(U'\u03B2'), 0xE1);   // beta, often typed for sharp s
    EXPECT_EQ(host::UnicodeToCp437(U'\u20AC'), 0);      // euro sign: no glyph
    EXPECT_EQ(host::UnicodeToCp437(U'\U0001F600'), 0);
}

TEST(Cp437, Utf8Encoding)
{
    EXPECT_EQ(host::Utf8Encode(U'A'), "A");
    EXPECT_EQ(host::Utf8Encode(U'\u00E9'), "\xC3\xA9");
    EXPECT_EQ(host::Utf8Encode(U'\u2591'), "\xE2\x96\x91");
    EXPECT_EQ(host::Utf8Encode(U'\U0001F600'), "\xF0\x9F\x98\x80");
    // A lone surrogate has no UTF-8 form, so the replacement character U+FFFD is encoded in its
    // place.
    EXPECT_EQ(host::Utf8Encode(static_cast<char32_t>(0xD800)), "\xEF\xBF\xBD");
}

} // namespace
