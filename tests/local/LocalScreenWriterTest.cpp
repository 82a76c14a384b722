/*
 * Feeds text and ANSI sequences to the local screen writer and reads the result back from the test
 * machine's screen: characters, attributes, cursor and bell. The writer keeps state between calls,
 * namely the sequence it is collecting, bold, blink, the current foreground and the saved
 * position, so a case must start from a restarted writer. The tables cover colours and cursor
 * moves; the tests after them cover clearing, control bytes inside a sequence, the length limit
 * and what LocalAnsiReset forgets or keeps.
 */
#include <gtest/gtest.h>

#include <string>

#include "local/LocalScreenWriter.h"
#include "dos/Console.h"
#include "tests/support/TestMachine.h"

using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::ScreenRow;

namespace {

// The runtime's local window: row 25 is the status line.
class LocalScreenWriterTest : public ::testing::Test {
protected:
    // The table tests also call this before each case, so it must bring back the whole starting
    // state: machine, 24-row window and writer.
    void SetUp() override
    {
        testing_support::BootTestMachine();
        dos::console::Window(1, 1, 80, 24);
        LocalWriterRestart();
    }

    static void cursorShouldBe(int column, int row)
    {
        EXPECT_EQ(dos::console::WhereX(), column);
        EXPECT_EQ(dos::console::WhereY(), row);
    }
};

std::string Esc(std::string_view rest) { return "\033" + std::string(rest); }

// One colour case. For example 0x8B is blink (80h), black background (0) and bright cyan (3 + 8 =
// 0Bh).
struct ColourCase {
    const char* name;
    std::string input;
    uint8_t attribute;   // blink << 7 | background << 4 | foreground
};

// ANSI and PC colour numbers differ: 31 is PC red 4, 34 is blue 1. Order inside a list matters:
// "1;31" has bold on when red comes, so 4 + 8 = 0Ch, while "31;1" leaves 04h and brightens only
// the next colour, 32 giving 0Ah. A list without a known colour or attribute still brightens:
// after "0;34", "38" gives 09h. The foreground the writer remembers starts as black, so a first
// "[m" gives 08h although the console starts at 07h.
TEST_F(LocalScreenWriterTest, AttributeListsGiveThePcColours)
{
    const ColourCase cases[] = {
        {"bold then red is bright red", Esc("[1;31m"), 0x0C},
        {"red then bold stays normal red", Esc("[31;1m"), 0x04},
        {"bold left on brightens the next colour", Esc("[31;1m") + Esc("[32m"), 0x0A},
        {"reset is light grey on black", Esc("[0;33;44m") + Esc("[0m"), 0x07},
        {"empty list brightens the current foreground", Esc("[0m") + Esc("[m"), 0x0F},
        {"empty list at start brightens black", Esc("[m"), 0x08},
        {"blink with blue", Esc("[5;34m"), 0x81},
        {"blink alone blinks the current colour", Esc("[0;32m") + Esc("[5m"), 0x82},
        {"blink stays on for later sequences", Esc("[5m") + Esc("[36m"), 0x83},
        {"reset with a background keeps it", Esc("[0;44m"), 0x17},
        {"background before reset is kept too", Esc("[44;0m"), 0x17},
        {"reset with a foreground clears the background", Esc("[44m") + Esc("[0;33m"), 0x06},
        {"reset, foreground and background", Esc("[0;33;44m"), 0x16},
        {"reset, bold, blink and cyan", Esc("[0;1;5;36m"), 0x8B},
        {"black on white", Esc("[0;47m") + Esc("[30m"), 0x70},
        {"reset turns bold off", Esc("[1;33m") + Esc("[0m") + Esc("[33m"), 0x06},
        {"three digits read as 12 and 3, both ignored", Esc("[0m") + Esc("[123m"), 0x0F},
        {"four digits read as 00 and 31", Esc("[1;32m") + Esc("[0031m"), 0x04},
        {"unknown parameter only brightens", Esc("[0;34m") + Esc("[38m"), 0x09},
        {"bold alone brightens", Esc("[0;32m") + Esc("[1m"), 0x0A},
        {"any non-digit separates", Esc("[1x31m"), 0x0C},
        {"J takes an attribute list", Esc("[0;31m") + Esc("[0J"), 0x07},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Bold, blink and foreground outlast a sequence, so without a fresh start a case would
        // inherit the colours of the one before it.
        SetUp();
        LocalWriteString(c.input);
        LocalWriteString("X");
        EXPECT_EQ(dos::console::TextAttr(), c.attribute);
        // The X in the first cell shows that the sequences themselves printed nothing and moved
        // nothing.
        EXPECT_EQ(CellChar(1, 1), 'X');
        EXPECT_EQ(CellAttr(1, 1), c.attribute);
    }
}

struct CursorCase {
    const char* name;
    int fromColumn, fromRow;
    std::string input;
    int column, row;
};

// A move whose target lies outside the window is dropped whole, not cut to the edge: from row 20
// "[4B" goes to 24, but "[5B" would be row 25 and stays at 20. A count takes two digits at most,
// so "[123C" moves 12, from column 1 to 13.
TEST_F(LocalScreenWriterTest, CursorSequencesMoveInsideTheWindowOnly)
{
    const CursorCase cases[] = {
        {"row and column", 1, 1, Esc("[10;20H"), 20, 10},
        {"f is the same as H", 1, 1, Esc("[10;20f"), 20, 10},
        {"no parameters is home", 30, 12, Esc("[H"), 1, 1},
        {"empty parameters is home", 30, 12, Esc("[;H"), 1, 1},
        {"row only", 30, 12, Esc("[5H"), 1, 5},
        {"row and empty column", 30, 12, Esc("[5;H"), 1, 5},
        {"empty row and a column", 30, 12, Esc("[;5H"), 5, 1},
        {"zero row and column are ignored", 7, 7, Esc("[0;0H"), 7, 7},
        {"zero column is ignored", 7, 7, Esc("[5;0H"), 7, 7},
        {"the status line is outside the window", 7, 7, Esc("[25;1H"), 7, 7},
        {"column beyond 80 is ignored", 7, 7, Esc("[1;81H"), 7, 7},
        {"a three-digit row reads as two digits", 30, 3, Esc("[123;45H"), 1, 12},
        {"up beyond the top does nothing", 10, 3, Esc("[5A"), 10, 3},
        {"up to the top", 10, 3, Esc("[2A"), 10, 1},
        {"up by one without a count", 10, 3, Esc("[A"), 10, 2},
        {"down to the window's bottom", 10, 20, Esc("[4B"), 10, 24},
        {"down to row 25 is outside the window", 10, 20, Esc("[5B"), 10, 20},
        {"down beyond 25 does nothing", 10, 20, Esc("[6B"), 10, 20},
        {"right to column 80", 75, 4, Esc("[5C"), 80, 4},
        {"right beyond 80 does nothing", 75, 4, Esc("[6C"), 75, 4},
        {"right with a three-digit count moves 12", 1, 4, Esc("[123C"), 13, 4},
        {"left to column 1", 5, 4, Esc("[4D"), 1, 4},
        {"left beyond column 1 does nothing", 5, 4, Esc("[5D"), 5, 4},
        {"left by one without a count", 5, 4, Esc("[D"), 4, 4},
        {"restore before any save does nothing", 30, 12, Esc("[u"), 30, 12},
        {"save and restore", 30, 12, Esc("[s") + Esc("[1;1H") + "abc" + Esc("[u"), 30, 12},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Has to follow SetUp, because setting the window there puts the cursor home.
        dos::console::GotoXY(c.fromColumn, c.fromRow);
        LocalWriteString(c.input);
        cursorShouldBe(c.column, c.row);
    }
}

TEST_F(LocalScreenWriterTest, CursorDownReachesRow25WhenTheWindowHasIt)
{
    // The same start and sequence stay at row 20 in the table above. Here 20 + 5 = 25 lies inside,
    // so the limit is the current window and not a fixed row 24.
    dos::console::Window(1, 1, 80, 25);
    dos::console::GotoXY(10, 20);
    LocalWriteString(Esc("[5B"));
    cursorShouldBe(10, 25);
}

TEST_F(LocalScreenWriterTest, ClearsActOnTheWindowInTheCurrentBackground)
{
    // Row 25 can be written only while the window includes it. Going back to 24 rows afterwards
    // also homes the cursor, so the text that follows starts in row 1.
    dos::console::Window(1, 1, 80, 25);
    dos::console::GotoXY(1, 25);
    dos::console::Write("status");
    dos::console::Window(1, 1, 80, 24);
    LocalWriteString("first row text\r\nsecond row");

    // Column 6 is just behind "first": K must blank from the cursor to column 80 and leave columns
    // 1 to 5 with their text and black background.
    dos::console::GotoXY(6, 1);
    LocalWriteString(Esc("[44m") + Esc("[2K"));
    EXPECT_EQ(ScreenRow(1).substr(0, 6), "first ");
    EXPECT_EQ(ScreenRow(1).substr(5, 10), std::string(10, ' '));
    // The mask 70h keeps the three background bits and leaves out blink and foreground; 10h is
    // blue.
    EXPECT_EQ(CellAttr(80, 1) & 0x70, 0x10);
    EXPECT_EQ(CellAttr(5, 1) & 0x70, 0x00);
    cursorShouldBe(6, 1);

    LocalWriteString(Esc("[2J"));
    EXPECT_EQ(ScreenRow(2).substr(0, 10), std::string(10, ' '));
    EXPECT_EQ(CellAttr(1, 24) & 0x70, 0x10);
    cursorShouldBe(1, 1);
    // The clear covers the window only, so the status line is still there.
    EXPECT_EQ(ScreenRow(25).substr(0, 6), "status");

    // Outside a sequence a form feed does the same as "[2J": it clears the window and homes the
    // cursor.
    LocalWriteString("again\f");
    EXPECT_EQ(ScreenRow(1).substr(0, 5), "     ");
    cursorShouldBe(1, 1);
    EXPECT_EQ(ScreenRow(25).substr(0, 6), "status");
}

TEST_F(LocalScreenWriterTest, EscapeNotFollowedByBracketShowsTheEscapeGlyph)
{
    LocalWriteString(Esc("[1m") + Esc("(Bok"));
    // Byte 27 is drawn as a character in column 1. The "(" that broke the sequence is lost, so
    // "Bok" starts in column 2.
    EXPECT_EQ(CellChar(1, 1), 27);
    EXPECT_EQ(ScreenRow(1).substr(1, 3), "Bok");
    // The abandoned sequence also turned bold off.
    LocalWriteString(Esc("[32m"));
    // With bold still on this would be 0Ah.
    EXPECT_EQ(dos::console::TextAttr(), 0x02);
}

TEST_F(LocalScreenWriterTest, ByteFourteenEndsASequenceAndPrintsItWithALineBreak)
{
    dos::console::GotoXY(5, 3);
    LocalWriteString(Esc("[12;3") + "\x0e" + "next");
    // What was collected is shown from the cursor on, without the escape but with byte 14 itself:
    // five characters and one more. The text after it starts in column 1 of the next row, and the
    // unfinished colour has no effect.
    EXPECT_EQ(ScreenRow(3).substr(4, 6), "[12;3\x0e");
    EXPECT_EQ(ScreenRow(4).substr(0, 4), "next");
    EXPECT_EQ(dos::console::TextAttr(), 0x07);
}

TEST_F(LocalScreenWriterTest, CarriageReturnInsideASequenceCancelsIt)
{
    LocalWriteString("abc" + Esc("[31") + "\rX");
    // The carriage return is used up by the cancelling: the X follows in column 4 instead of
    // overwriting the "a".
    EXPECT_EQ(ScreenRow(1).substr(0, 4), "abcX");
    EXPECT_EQ(CellAttr(4, 1), 0x07);
}

TEST_F(LocalScreenWriterTest, FormFeedInsideASequenceClearsAndTheSequenceGoesOn)
{
    // The 3 before the form feed and the 1 after it still make 31, so the X is red, at the top
    // left of the cleared window.
    LocalWriteString("some text" + Esc("[3") + "\f" + "1mX");
    EXPECT_EQ(ScreenRow(1).substr(0, 3), "X  ");
    EXPECT_EQ(CellAttr(1, 1), 0x04);
}

TEST_F(LocalScreenWriterTest, TabsWriteSpacesUpToAMultipleOfEight)
{
    // A tab ends on the multiple of 8 itself, not on the column after it: from column 1 it writes
    // seven spaces and stops on column 8, whose x stays. It writes at least one space, so the next
    // tab goes from column 8 on to 16.
    LocalWriteString(std::string(20, 'x') + "\r\t");
    cursorShouldBe(8, 1);
    EXPECT_EQ(ScreenRow(1).substr(0, 8), "       x");
    LocalWriteString("\t");
    cursorShouldBe(16, 1);
    EXPECT_EQ(ScreenRow(1).substr(7, 9), "        x");

    // Inside a sequence a tab still writes its spaces.
    LocalWriteString("\r" + Esc("[3") + "\t" + "1mX");
    EXPECT_EQ(CellChar(8, 1), 'X');
    EXPECT_EQ(CellAttr(8, 1), 0x04);
}

TEST_F(LocalScreenWriterTest, TabInAWindowNarrowerThanATabStopEnds)
{
    // Columns 1-5 never reach a multiple of 8: the tab stops after 8 spaces.
    dos::console::Window(1, 1, 5, 3);
    // The eight spaces fill the five columns of row 1 and three of row 2, which leaves the cursor
    // at column 4 of row 2 for the Z.
    LocalWriteString("\tZ");
    EXPECT_EQ(CellChar(4, 2), 'Z');
}

TEST_F(LocalScreenWriterTest, ASequenceMayBeSplitOverCalls)
{
    // Goes in byte by byte, then in two strings: the collected part has to outlast the call that
    // brought it.
    for (char c : Esc("[1;3"))
        LocalWriteChar(static_cast<uint8_t>(c));
    LocalWriteString("1");
    LocalWriteString("mX");
    EXPECT_EQ(CellChar(1, 1), 'X');
    EXPECT_EQ(CellAttr(1, 1), 0x0C);
}

TEST_F(LocalScreenWriterTest, AnUnfinishedSequenceSwallowsTextAndKeepsOnly255Characters)
{
    // 300 non-final characters: the "m" that comes after them is dropped, so
    // the sequence ends on a kept "x" and has no effect.
    LocalWriteString(Esc("[") + std::string(300, 'x') + "mY");
    EXPECT_EQ(CellChar(1, 1), 'Y');
    EXPECT_EQ(CellAttr(1, 1), 0x07);
    // None of the swallowed characters reached the screen, so the next text goes to column 2.
    EXPECT_EQ(ScreenRow(1).substr(1, 5), "     ");

    // Within the limit the final is kept and acts.
    LocalWriteString(Esc("[") + std::string(250, ';') + "31mZ");
    // The bracket, 250 semicolons and "31m" are 254 characters, just under the limit, so the "m"
    // is kept and red takes effect.
    EXPECT_EQ(CellChar(2, 1), 'Z');
    EXPECT_EQ(CellAttr(2, 1), 0x04);
}

TEST_F(LocalScreenWriterTest, AnsiResetForgetsTheSequenceAndBoldButKeepsTheForeground)
{
    // Leaves bold, blink and blue set and a second sequence half collected, so that the reset has
    // each of them to deal with.
    LocalWriteString(Esc("[0;1;5;34m") + Esc("[3"));
    LocalAnsiReset();
    LocalWriteString("1mX");
    EXPECT_EQ(ScreenRow(1).substr(0, 3), "1mX");
    // Bold and blink are off; blue is still the current foreground.
    LocalWriteString(Esc("[m"));
    // Blue 1 + 8 = 09h: the empty list brightens the remembered foreground, and 80h is gone with
    // blink. The green that follows is plain 02h, so that brightening did not turn bold on.
    EXPECT_EQ(dos::console::TextAttr(), 0x09);
    LocalWriteString(Esc("[32m"));
    EXPECT_EQ(dos::console::TextAttr(), 0x02);
}

TEST_F(LocalScreenWriterTest, AnsiResetKeepsTheSavedPosition)
{
    dos::console::GotoXY(40, 10);
    LocalWriteString(Esc("[s"));
    LocalAnsiReset();
    dos::console::GotoXY(1, 1);
    LocalWriteString(Esc("[u"));
    cursorShouldBe(40, 10);
}

TEST_F(LocalScreenWriterTest, PlainTextAndControlsGoToTheConsole)
{
    // The literal is split after \x08 because a hex escape takes every hex digit that follows:
    // "\x08c" would be the one byte 8Ch. The backspace makes the c overwrite the b.
    LocalWriteString("ab\x08" "c\r\nd\x07");
    EXPECT_EQ(ScreenRow(1).substr(0, 2), "ac");
    EXPECT_EQ(CellChar(1, 2), 'd');
    EXPECT_EQ(dos::console::BellCount(), 1u);
}

} // namespace
