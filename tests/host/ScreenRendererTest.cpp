/*
 * Tests host::ScreenRenderer by playing its escape sequences through pyte and comparing the screen
 * that results with the image rendered. The renderer remembers what it last drew, so a later
 * render gives just the difference; the tests pass each render as its own segment to see which
 * cells it wrote. Segments build on one another and must be played in the order they were
 * rendered. The helpers make 80 by 25 images and address cells from 1.
 */
#include "host/ScreenRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "host/Cp437.h"
#include "tests/host/PyteScreen.h"

namespace {

using host::ColorDepth;
using host::Rgb;
using host::ScreenImage;
using host_test::PlayThroughPyte;
using host_test::PyteScreen;

// How a terminal names the attribute colours in its 16-colour set (ANSI
// numbers run red-green-blue, attribute colours blue-green-red).
const char* const SixteenNames[16] = {"c0", "c4", "c2",  "c6",  "c1",  "c5",  "c3",  "c7",
                                      "c8", "c12", "c10", "c14", "c9", "c13", "c11", "c15"};

std::string Hex(Rgb rgb)
{
    // Seven characters and the closing NUL: Rgb{0x00, 0x00, 0x40} gives "#000040".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
    return text;
}

// A plain starting point of spaces in attribute 0x07, light grey on black, so that whatever a test
// adds stands out.
ScreenImage StandardImage()
{
    ScreenImage image;
    image.palette = host::StandardPalette();
    for (auto& cell : image.cells)
        cell = host::ScreenCell{' ', 0x07};
    return image;
}

// Gives a reference for editing in place. Column 40, row 13 is index 12 * 80 + 39 = 999; positions
// outside 80 by 25 are not checked.
host::ScreenCell& Cell(ScreenImage& image, int column, int row)
{
    return image.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
}

// Every glyph and every attribute, mixed so that neighbours differ.
ScreenImage EverythingImage()
{
    ScreenImage image = StandardImage();
    // As 37 is odd, the character runs through all 256 values before it repeats, and so does the
    // attribute, so 2000 cells cover both. Cell 7 gets character 3 (259 modulo 256) with attribute
    // 7.
    for (std::size_t i = 0; i < image.cells.size(); ++i)
        image.cells[i] = host::ScreenCell{static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>(i % 256)};
    image.cursorColumn = 17;
    image.cursorRow = 9;
    return image;
}

// Glyphs with no ink: their foreground and blink cannot be seen, so the renderer is free to leave
// them wrong.
bool Blank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

void ExpectScreenShows(const PyteScreen& screen, const ScreenImage& image, ColorDepth depth)
{
    // Turns an attribute colour into the name pyte reports. In truecolor this is the palette entry
    // itself; in sixteen colours it is the nearest standard colour, so a palette entry close to
    // black is expected as "c0" whatever its number.
    auto colorName = [&](int color) {
        Rgb rgb = image.palette[static_cast<std::size_t>(color)];
        return depth == ColorDepth::Truecolor ? Hex(rgb) : SixteenNames[host::NearestStandardColor(rgb)];
    };
    int mismatches = 0;
    // Gives up after five mismatches, as one wrong sequence can spoil the rest of the screen and
    // flood the log.
    for (int row = 1; row <= 25 && mismatches < 5; ++row) {
        for (int column = 1; column <= 80 && mismatches < 5; ++column) {
            const host::ScreenCell cell = image.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
            const host_test::PyteCell& shown = screen.at(column, row);
            const char32_t glyph = host::Cp437ToUnicode(cell.character);
            // The low four attribute bits are the foreground, the next three the background and
            // the top one blink: 0x9E is colour 14 on 1, blinking.
            bool same = shown.glyph == glyph && shown.background == colorName((cell.attribute >> 4) & 7);
            if (!Blank(glyph))
                same = same && shown.foreground == colorName(cell.attribute & 15) &&
                       shown.blink == ((cell.attribute & 0x80) != 0);
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "cell " << column << "," << row << " byte " << int(cell.character) << " attribute "
                              << int(cell.attribute) << " shows U+" << std::hex << uint32_t(shown.glyph) << std::dec
                              << " " << shown.foreground << " on " << shown.background << " blink " << shown.blink;
            }
        }
    }
    // A hidden cursor may stand anywhere, so its place is compared just while it shows.
    if (image.cursorVisible) {
        EXPECT_EQ(screen.cursorColumn, image.cursorColumn);
        EXPECT_EQ(screen.cursorRow, image.cursorRow);
    }
    EXPECT_EQ(screen.cursorVisible, image.cursorVisible);
}

// Drops order and repeats, so the tests pin down which cells were written but not how often or in
// what sequence.
std::set<std::pair<int, int>> AsSet(const std::vector<std::pair<int, int>>& cells)
{
    return {cells.begin(), cells.end()};
}

class ScreenRendererAtDepth : public ::testing::TestWithParam<ColorDepth> {};

TEST_P(ScreenRendererAtDepth, FullDrawShowsEveryGlyphColourAndBlink)
{
    host::ScreenRenderer renderer(GetParam());
    ScreenImage image = EverythingImage();
    std::string bytes = renderer.render(image);
    PyteScreen screen = PlayThroughPyte({bytes});
    ExpectScreenShows(screen, image, GetParam());
    // Nothing changed since the first render, so nothing may be sent, not even a cursor move.
    EXPECT_EQ(renderer.render(image), "");
}

TEST_P(ScreenRendererAtDepth, ChangedCellsAloneAreRedrawn)
{
    host::ScreenRenderer renderer(GetParam());
    ScreenImage first = EverythingImage();
    ScreenImage second = first;
    // The changes include corners and two neighbours in mid-screen. The bottom right cell is the
    // delicate one: wrapping after it would scroll the screen and put every row out of place.
    Cell(second, 1, 1) = {'X', 0x1E};
    Cell(second, 80, 1) = {'Y', 0x4F};
    Cell(second, 40, 13) = {0xDB, 0x8C};
    Cell(second, 41, 13) = {0xB0, 0x8C};
    Cell(second, 80, 25) = {'Z', 0x70};
    second.cursorColumn = 80;
    second.cursorRow = 25;
    PyteScreen screen = PlayThroughPyte({renderer.render(first), renderer.render(second)});
    ExpectScreenShows(screen, second, GetParam());
    // Index 1 is the second render. The cursor moved as well, but moving it writes no cell.
    EXPECT_EQ(AsSet(screen.written[1]), (std::set<std::pair<int, int>>{{1, 1}, {80, 1}, {40, 13}, {41, 13}, {80, 25}}));
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenRendererAtDepth, ::testing::Values(ColorDepth::Sixteen, ColorDepth::Truecolor),
                         [](const auto& info) { return info.param == ColorDepth::Truecolor ? "Truecolor" : "Sixteen"; });

// A screen in which colour 1 (blue) shows as a foreground, as a background,
// and as the invisible foreground of blanks.
ScreenImage BlueUsingImage()
{
    ScreenImage image = StandardImage();
    // Six cases around colour 1: a letter in it, a letter on it, a space and a byte 0 that have it
    // as foreground, a letter without it, and a space on it.
    Cell(image, 5, 2) = {'A', 0x01};
    Cell(image, 6, 2) = {'B', 0x17};
    Cell(image, 7, 2) = {' ', 0x01};
    Cell(image, 8, 2) = {'C', 0x02};
    Cell(image, 9, 2) = {0, 0x01};
    Cell(image, 10, 20) = {' ', 0x10};
    return image;
}

TEST(ScreenRenderer, PaletteChangeRedrawsTheCellsShowingThatColour)
{
    host::ScreenRenderer renderer(ColorDepth::Truecolor);
    ScreenImage before = BlueUsingImage();
    ScreenImage faded = before;
    faded.palette[1] = Rgb{0x00, 0x00, 0x40};
    PyteScreen screen = PlayThroughPyte({renderer.render(before), renderer.render(faded)});
    ExpectScreenShows(screen, faded, ColorDepth::Truecolor);
    // The letter at 5,2 and the backgrounds at 6,2 and 10,20 show blue. Cells 7,2 and 9,2 hold it
    // as an unseen foreground and 8,2 not at all, so redrawing those would be wasted output.
    EXPECT_EQ(AsSet(screen.written[1]), (std::set<std::pair<int, int>>{{5, 2}, {6, 2}, {10, 20}}));
}

TEST(ScreenRenderer, SixteenColoursRedrawOnlyWhenTheNearestColourChanges)
{
    host::ScreenRenderer renderer(ColorDepth::Sixteen);
    ScreenImage image = BlueUsingImage();
    std::string first = renderer.render(image);
    image.palette[1] = Rgb{0x00, 0x00, 0x9A};   // still nearest to blue
    // The palette differs, but both blues map to the same terminal colour, so the screen would
    // look no different.
    EXPECT_EQ(renderer.render(image), "");
    image.palette[1] = Rgb{0x00, 0x00, 0x10};   // nearest to black now
    std::string second = renderer.render(image);
    // The render in between was empty, so it can be left out of the replay.
    PyteScreen screen = PlayThroughPyte({first, second});
    ExpectScreenShows(screen, image, ColorDepth::Sixteen);
    EXPECT_EQ(screen.at(5, 2).foreground, "c0");
    EXPECT_EQ(AsSet(screen.written[1]), (std::set<std::pair<int, int>>{{5, 2}, {6, 2}, {10, 20}}));
}

TEST(ScreenRenderer, NearestStandardColourIsExactForTheStandardPalette)
{
    for (int color = 0; color < 16; ++color)
        EXPECT_EQ(host::NearestStandardColor(host::StandardPalette()[static_cast<std::size_t>(color)]), color);
    // Colours off the palette go to the closest entry: a pale yellow to 14, and a very dark grey
    // to black.
    EXPECT_EQ(host::NearestStandardColor(Rgb{0xF0, 0xF0, 0x60}), 14);
    EXPECT_EQ(host::NearestStandardColor(Rgb{0x20, 0x20, 0x20}), 0);
}

TEST(ScreenRenderer, CursorIsPlacedShownAndHidden)
{
    host::ScreenRenderer renderer(ColorDepth::Sixteen);
    ScreenImage image = StandardImage();
    image.cursorColumn = 3;
    image.cursorRow = 4;
    std::string first = renderer.render(image);

    image.cursorColumn = 60;
    image.cursorRow = 22;
    std::string moved = renderer.render(image);
    // The sequence names the row before the column. Comparing the whole string shows that a cursor
    // move brings no colour or cell output with it.
    EXPECT_EQ(moved, "\x1b[22;60H");
    PyteScreen screen = PlayThroughPyte({first, moved});
    EXPECT_EQ(screen.cursorColumn, 60);
    EXPECT_EQ(screen.cursorRow, 22);
    EXPECT_TRUE(screen.cursorVisible);

    image.cursorVisible = false;
    std::string hidden = renderer.render(image);
    // Each replay starts from a new terminal, so the earlier output has to be fed again for the
    // last segment to make sense.
    EXPECT_EQ(PlayThroughPyte({first, moved, hidden}).cursorVisible, false);
    image.cursorVisible = true;
    EXPECT_EQ(PlayThroughPyte({first, moved, hidden, renderer.render(image)}).cursorVisible, true);
}

TEST(ScreenRenderer, InvalidateRedrawsEverything)
{
    host::ScreenRenderer renderer(ColorDepth::Truecolor);
    ScreenImage image = EverythingImage();
    std::string first = renderer.render(image);
    // Makes the renderer forget what it drew, for use when the terminal's contents can no longer
    // be relied on; without it the next render would be empty.
    renderer.invalidate();
    std::string again = renderer.render(image);
    // The clearing sequence is segment 0, which puts the full redraw at index 1. All 80 * 25 =
    // 2000 cells must be written, blanks included.
    EXPECT_EQ(AsSet(PlayThroughPyte({"\x1b[2J", again}).written[1]).size(), 2000u);
}

} // namespace
