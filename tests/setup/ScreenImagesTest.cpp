/*
 * Checks two text-screen images cell by cell, then runs the tool that compiles art sources into
 * such images. Small readers turn a header index or a 1-based column and row into byte offsets, so
 * the expectations can speak of screen cells. One test shows an image and compares video memory
 * with it. The tool's tests write a source into a scratch directory, run the tool through the
 * shell and judge it by exit code, output file and error text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "machine/Memory.h"
#include "setup/ScreenImages.h"
#include "tests/setup/SetupHarness.h"
#include "tests/support/TestMachine.h"

using namespace setup_test;
using kestriva::ScreenImage;

namespace {

// Words are stored low byte first: bytes 0x40 and 0x1F at offsets 4 and 5 are word 2 and read as
// 0x1F40, which is 8000.
uint16_t HeaderWord(const ScreenImage& image, int index)
{
    return static_cast<uint16_t>(image[index * 2] | image[index * 2 + 1] << 8);
}

// Skips the six header bytes, then counts two bytes a cell and 80 cells a row. Column 72 of row 8
// is cell 7 * 80 + 71 = 631, so its character is at offset 6 + 1262 = 1268 and its attribute at
// 1269.
uint8_t ImageChar(const ScreenImage& image, int column, int row)
{
    return image[6 + ((row - 1) * 80 + column - 1) * 2];
}

uint8_t ImageAttr(const ScreenImage& image, int column, int row)
{
    return image[6 + ((row - 1) * 80 + column - 1) * 2 + 1];
}

std::string ImageText(const ScreenImage& image, int column, int row, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i)
        text.push_back(static_cast<char>(ImageChar(image, column + i, row)));
    return text;
}

TEST(ScreenImages, BothCarryTheirHeaderAndNothingBelowRow25)
{
    for (const ScreenImage* image : {&kestriva::MenuScreen, &kestriva::InfoScreen}) {
        EXPECT_EQ(HeaderWord(*image, 0), 80);
        EXPECT_EQ(HeaderWord(*image, 1), 50);
        EXPECT_EQ(HeaderWord(*image, 2), 8000);
        for (int row = 26; row <= 50; ++row)
            EXPECT_EQ(ImageText(*image, 1, row, 80), std::string(80, ' ')) << "row " << row;
    }
}

TEST(ScreenImages, MenuScreenHoldsWhatTheMainMenuDrawsOn)
{
    const ScreenImage& menu = kestriva::MenuScreen;
    EXPECT_EQ(ImageChar(menu, 72, 8), 0xB1);
    EXPECT_EQ(ImageAttr(menu, 72, 8), Attr(9, 1));
    EXPECT_EQ(ImageText(menu, 1, 10, 80), std::string(80, '\xC4'));
    EXPECT_EQ(ImageText(menu, 1, 21, 80), std::string(80, '\xC4'));
    EXPECT_EQ(ImageText(menu, 32, 12, 14), "KESTRIVA SETUP");
    EXPECT_EQ(ImageChar(menu, 30, 13), 0xDA);
    EXPECT_EQ(ImageChar(menu, 47, 13), 0xBF);
    EXPECT_EQ(ImageChar(menu, 30, 18), 0xC0);
    EXPECT_EQ(ImageChar(menu, 47, 18), 0xD9);
    for (int row = 14; row <= 17; ++row) {
        EXPECT_EQ(ImageChar(menu, 30, row), 0xB3);
        EXPECT_EQ(ImageChar(menu, 47, row), 0xB3);
        EXPECT_EQ(ImageText(menu, 31, row, 16), std::string(16, ' ')) << "row " << row;
    }
    EXPECT_EQ(ImageChar(menu, 72, 13), ' ');
    EXPECT_EQ(ImageText(menu, 1, 23, 80), std::string(80, ' '));
}

TEST(ScreenImages, ShowCopiesAllCellsFromTheStartOfVideoMemory)
{
    testing_support::BootTestMachine();
    kestriva::ShowScreenImage(kestriva::InfoScreen);
    const uint8_t* video = pc::VideoMemory();
    // Starting six bytes in leaves the header out; a copy that took it along would shift the
    // picture by three cells.
    EXPECT_TRUE(std::equal(kestriva::InfoScreen.begin() + 6, kestriva::InfoScreen.end(), video));
    // The image's rows 26 to 50 land in the next page; the rest is untouched.
    EXPECT_EQ(video[8000], ' ');
    EXPECT_EQ(video[8001], 0x07);
}

// The art compiler, run as the build runs it.
class ScreenArtTool : public ::testing::Test {
protected:
    ScratchCwd dir;

    int compile(const std::string& art)
    {
        WriteBytes(dir.file("test.art"), art);
        std::string command = std::string(KESTRIVA_BUILD_DIR) + "/tools/ScreenArt " + dir.file("out.cpp") +
                              " Sample=" + dir.file("test.art") + " 2>" + dir.file("errors.txt");
        int status = std::system(command.c_str());
        // system returns a wait status, so the exit code has to be unpacked. Anything but a normal
        // exit gives -1, which matches neither the 0 nor the 1 expected below.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors() { return ReadBytes(dir.file("errors.txt")); }
};

std::string Art(const std::string& firstTextRow, const std::string& firstAttributeRow, int textRows = 25)
{
    std::string art = "# comment\n[legend]\ndefault 07\nw 0F white\ns 19 blue band\n[text]\n" + firstTextRow + "\n";
    for (int i = 1; i < textRows; ++i)
        art += "\n";
    return art + "[attributes]\n" + firstAttributeRow + "\n";
}

TEST_F(ScreenArtTool, CompilesGlyphsAndColourKeysIntoCells)
{
    ASSERT_EQ(compile(Art("A\u2592\u2500", "ws")), 0) << errors();
    std::string out = ReadBytes(dir.file("out.cpp"));
    EXPECT_NE(out.find("const ScreenImage Sample = {"), std::string::npos);
    // Header 80, 50, 8000, then 'A' white, the shade in the band colour, the
    // rule in the default attribute, blanks after.
    EXPECT_NE(out.find("0x50, 0x00, 0x32, 0x00, 0x40, 0x1F, 0x41, 0x0F, 0xB1, 0x19, 0xC4, 0x07, 0x20, 0x07,"),
              std::string::npos);
}

TEST_F(ScreenArtTool, RejectsSourcesItCannotPlaceExactly)
{
    struct Case {
        std::string art;
        std::string message;
    };
    const Case cases[] = {
        {Art("A", "x"), "test.art:33: colour key in column 1 is not in the legend"},
        {Art("\u00A4", "w"), "test.art:7: character U+00A4 has no code page 437 glyph"},
        {Art(std::string(81, 'a'), "w"), "test.art:7: more than 80 cells in a row"},
        {Art("A", "w", 24), "[text] must hold exactly 25 rows, not 24"},
    };
    // Each run truncates errors.txt, so a message found there belongs to the case at hand.
    for (const Case& c : cases) {
        EXPECT_EQ(compile(c.art), 1);
        EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
    }
}

} // namespace
