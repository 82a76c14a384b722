#include <gtest/gtest.h>

#include "machine/Clock.h"
#include "dos/Console.h"
#include "machine/VgaDac.h"
#include "setup/ScreenImages.h"
#include "tests/setup/SetupHarness.h"
#include "tests/support/TestMachine.h"

using namespace setup_test;
using testing_support::CellAttr;
using testing_support::CellChar;

namespace {

constexpr int ItemColumn = 31;
constexpr int FirstItemRow = 14;

// The bar (white on blue) stands on exactly one item, the others show
// their labels, which start in white on black.
void ExpectBarOn(int item)
{
    for (int k = 1; k <= 4; ++k) {
        uint8_t want = k == item ? Attr(15, 1) : Attr(15, 0);
        EXPECT_EQ(CellAttr(ItemColumn, FirstItemRow + k - 1), want) << "item " << k << " with the bar on " << item;
    }
}

bool PaletteIsStandard()
{
    // The machine boots with the standard palette; the setup must leave it so.
    for (int i = 0; i < 64; ++i) {
        pc::DacColor entry = pc::DacEntry(i);
        int red = ((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21;
        int green = ((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21;
        int blue = (i & 1) * 42 + ((i >> 3) & 1) * 21;
        if (entry.red != red || entry.green != green || entry.blue != blue)
            return false;
    }
    return true;
}

const char* const ClosingLines[] = {
    " Thanx for using KESTRIVA ver 1.1 - one of tha cewlest LC's ever coded ! ",
    " Hope you will have phun with TOVRAK's first release.",
    " And don't forget: REMOTE XS ROOLEZ - NOTHiNG ELSE ! ",
};

void ExpectClosingLines()
{
    for (int row = 1; row <= 3; ++row) {
        std::string line = ClosingLines[row - 1];
        EXPECT_EQ(TextAt(1, row, line.size()), line);
        EXPECT_EQ(TextAt(static_cast<int>(line.size()) + 1, row, 80 - line.size()), std::string(80 - line.size(), ' '));
        EXPECT_EQ(CellAttr(1, row), Attr(7, 0));
    }
    EXPECT_EQ(dos::console::CursorScreenRow(), 4);
    EXPECT_TRUE(PaletteIsStandard());
}

TEST(MainMenu, StartScreenShowsMenuOverTheImageFadedIn)
{
    SetupRun run;
    uint64_t started = pc::MonotonicMs();
    run.keys().atFirstWait([&] {
        // One fade out and one fade in of 64 steps of 20 ms each.
        EXPECT_EQ(pc::MonotonicMs() - started, 2u * 64 * 20);
        EXPECT_TRUE(PaletteIsStandard());
        ExpectBarOn(1);
        EXPECT_EQ(TextAt(ItemColumn, 14, 16), "   SETTiNGS 1   ");
        EXPECT_EQ(TextAt(ItemColumn, 15, 16), "   SETTiNGS 2   ");
        EXPECT_EQ(TextAt(ItemColumn, 16, 16), "   CODER INFO   ");
        EXPECT_EQ(TextAt(ItemColumn, 17, 16), "   BACK 2 DOS   ");
        // Label pieces: white, light blue, blue, dark grey.
        const uint8_t pieces[][2] = {{31, Attr(15, 0)}, {35, Attr(9, 0)}, {37, Attr(1, 0)}, {39, Attr(8, 0)}};
        for (const auto& [column, attr] : pieces)
            EXPECT_EQ(CellAttr(column, 16), attr) << "column " << int(column);
        // The two bar cells after the 14-character label stay white on black.
        EXPECT_EQ(CellAttr(45, 16), Attr(15, 0));
        EXPECT_EQ(TextAt(2, 23, 66), "First Main Settings Menu" + std::string(42, ' '));
        EXPECT_EQ(CellAttr(2, 23), Attr(11, 0));
        EXPECT_EQ(CellChar(72, 8), 0xB1);
        EXPECT_EQ(CellAttr(72, 8), Attr(9, 1));
        EXPECT_EQ(TextAt(32, 12, 14), "KESTRIVA SETUP");   // from the image
        EXPECT_EQ(dos::console::CursorScreenColumn(), 72);
        EXPECT_EQ(dos::console::CursorScreenRow(), 13);
        EXPECT_EQ(CellAttr(72, 13), Attr(0, 0));
    });
    run.step(Esc, ExpectClosingLines);
    run.runToEnd(0);
    // The same lines are the program's last words on the sysop's terminal.
    ASSERT_EQ(run.exitReports.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run.exitReports[i], ClosingLines[i]);
}

TEST(MainMenu, BarMovesWithArrowsAndLettersAndWrapsOnlyDownwards)
{
    SetupRun run;
    struct Move {
        Keys keys;
        int item;
    };
    const Move moves[] = {
        {Up, 1},                       // Up at the first item stays there
        {Down, 2},
        {Downs(2), 4},
        {Down, 1},                     // Down at BACK 2 DOS wraps to the first
        {Typed("P"), 2},               // P is the Down arrow's code
        {Typed("H"), 1},               // H is the Up arrow's code
        {Typed("p"), 1},               // lower case is no arrow
        {Down + Extended(pc::scan::F1), 2},   // other extended keys only redraw
        {Up + Up + Up, 1},
    };
    for (const Move& move : moves)
        run.step(move.keys, [item = move.item] {
            ExpectBarOn(item);
            EXPECT_EQ(dos::console::CursorScreenColumn(), 72);
        });
    run.step(Down, [] {
        EXPECT_EQ(TextAt(2, 23, 62), "Second Main Settings Menu" + std::string(37, ' '));
    });
    run.step(Down + Down, [] {
        EXPECT_EQ(TextAt(2, 23, 58), "Back to good old DOS-Prompt - fuck WIN 95 User" + std::string(12, ' '));
    });
    run.step(Up, [] {
        EXPECT_EQ(TextAt(2, 23, 58), "Info about Coding,Ansis,etc and some greetings and credits");
    });
    run.step(Up + Up, [] {
        // The first help text now comes padded to 61 only: the rest of the
        // longer start-up padding stays on the screen as spaces too.
        EXPECT_EQ(TextAt(2, 23, 66), "First Main Settings Menu" + std::string(42, ' '));
    });
    run.step(Esc);
    run.runToEnd(0);
}

TEST(MainMenu, BackToDosFadesTheClosingLinesIn)
{
    SetupRun run;
    uint64_t atMenu = 0;
    run.keys().atFirstWait([&] { atMenu = pc::MonotonicMs(); });
    run.step(Downs(3) + Enter);
    run.runToEnd(0);
    ExpectClosingLines();
    // The fade out at Enter and the fade in of the closing lines.
    EXPECT_EQ(pc::MonotonicMs() - atMenu, 2u * 64 * 20);
}

TEST(MainMenu, CreditsPageClosesOnTheFirstHalfOfAnArrowWhoseSecondHalfMovesTheBar)
{
    SetupRun run;
    run.step(Downs(2) + Enter, [] {
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                std::size_t at = kestriva::ScreenImageHeaderBytes + ((row - 1) * 80 + column - 1) * 2;
                ASSERT_EQ(CellChar(column, row), kestriva::InfoScreen[at]) << column << "," << row;
                ASSERT_EQ(CellAttr(column, row), kestriva::InfoScreen[at + 1]) << column << "," << row;
            }
        EXPECT_TRUE(PaletteIsStandard());
    });
    run.step(Up, [] {
        ExpectBarOn(2);
        EXPECT_EQ(TextAt(32, 12, 14), "KESTRIVA SETUP");
        EXPECT_EQ(TextAt(2, 23, 25), "Second Main Settings Menu");
        EXPECT_TRUE(PaletteIsStandard());
    });
    run.step(Esc);
    run.runToEnd(0);
}

} // namespace
