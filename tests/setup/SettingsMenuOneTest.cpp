/*
 * Plays key scripts through the first settings menu and compares the screen and the data file
 * after each step. A run starts from a stored record followed by extra bytes, opens the menu from
 * the main one, and must be left through both before it ends. Steps are queued with their checks
 * and carried out in runToEnd, so whatever a check captures by reference has to live until then.
 * Pickers and path fields write to the file at once, and the trailing bytes must survive each
 * rewrite.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/Console.h"
#include "setup/ScreenImages.h"
#include "tests/setup/SetupHarness.h"
#include "tests/support/TestMachine.h"

using namespace setup_test;
using kestriva::ConfigRecord;
using testing_support::CellAttr;
using testing_support::CellChar;

namespace {

const Keys OpenMenuOne = Enter;          // SETTiNGS 1 is the first main item
const Keys LeaveAll = Esc + Esc;         // settings menu, then main menu
// Stands behind the record in the file. A rewrite that cut the file off or wrote past the record
// would damage it.
const std::string Tail = "bytes after the record";

// Keys that put the bar on item n (from 1) right after opening.
Keys ToItem(int n) { return Downs(n - 1); }

// The values start in column 23, after the label and the colon.
std::string ValueAt(int row, std::size_t length) { return TextAt(23, row, length); }

void ExpectBarOnRow(int row)
{
    // The 17 items stand on rows 3 to 19, item n on row n + 2. Comparing the two conditions on
    // each row also proves that no second row still has the bar's colours.
    for (int r = 3; r <= 19; ++r)
        EXPECT_EQ(CellAttr(3, r) == Attr(15, 4), r == row) << "row " << r;
}

TEST(SettingsMenuOne, OpensWithTheStoredValuesTheFrameAndTheBarOnTheFirstItem)
{
    SetupRun run(ValidRecord(), Tail);
    run.step(OpenMenuOne, [] {
        // Each value is padded to a fixed width of its own, so that a shorter one wipes out the
        // longer one before it. The speed, for instance, fills five or six cells whatever its
        // number of digits.
        const std::pair<int, std::string> values[] = {
            {3, "C:\\BBS\\KESTRIVA\\" + std::string(10, ' ')},
            {4, "C:\\BBS\\KESTRIVA\\LASTCALL.ANS" + std::string(12, ' ')},
            {5, "SHOW THEM"}, {6, "NOT HiDDEN "}, {7, "HANDLE"}, {8, "CYAN   "}, {9, "FLASH   "},
            {10, "40    "}, {11, "25   "}, {12, "45    "}, {13, "52     "}, {14, "60      "},
            {15, "70       "}, {16, "3   "}, {17, "5  "}, {18, "20" + std::string(15, ' ')},
        };
        for (const auto& [row, text] : values) {
            EXPECT_EQ(ValueAt(row, text.size()), text) << "row " << row;
            EXPECT_EQ(CellAttr(23, row), Attr(11, 0)) << "row " << row;
            EXPECT_EQ(TextAt(19, row, 1), ":");
            EXPECT_EQ(CellAttr(19, row), Attr(7, 0));
        }
        EXPECT_EQ(TextAt(19, 19, 5), "     ");   // BACK 2 MAiN has no value
        EXPECT_EQ(TextAt(3, 3, 14), " PATH 2 FiLES ");
        ExpectBarOnRow(3);
        // Without the bar a label runs through four colours, white to dark grey, sampled in the
        // four checks below.
        EXPECT_EQ(TextAt(3, 19, 14), " BACK 2 MAiN  ");
        EXPECT_EQ(CellAttr(4, 19), Attr(15, 0));
        EXPECT_EQ(CellAttr(5, 19), Attr(11, 0));
        EXPECT_EQ(CellAttr(7, 19), Attr(3, 0));
        EXPECT_EQ(CellAttr(9, 19), Attr(8, 0));
        const std::string help = " Path where KESTRIVA's Files are located in - don't forget the '\\' at the end.";
        EXPECT_EQ(TextAt(1, 24, 80), help + std::string(80 - help.size(), ' '));
        EXPECT_EQ(CellAttr(2, 24), Attr(11, 0));
        // The frame.
        EXPECT_EQ(TextAt(1, 1, 34), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4>KESTRIVA SETUP1<\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
        EXPECT_EQ(CellChar(80, 1), 0xBF);
        // The columns are samples from the stretches of different colour along the top line,
        // including both of its ends.
        const std::pair<int, uint8_t> titleColors[] = {{1, 15}, {9, 15}, {11, 11}, {13, 3}, {18, 8}, {25, 15}, {26, 7}, {34, 8}, {80, 8}};
        for (const auto& [column, color] : titleColors)
            EXPECT_EQ(CellAttr(column, 1), Attr(color, 0)) << "column " << column;
        for (int row = 2; row <= 22; ++row) {
            EXPECT_EQ(CellChar(1, row), 0xB3) << "row " << row;
            EXPECT_EQ(CellChar(80, row), 0xB3) << "row " << row;
            // The side lines are bright on rows 5 to 16 and light grey above and below.
            uint8_t side = (row >= 5 && row <= 16) ? 15 : 7;
            EXPECT_EQ(CellAttr(1, row), Attr(side, 0)) << "row " << row;
        }
        EXPECT_EQ(TextAt(2, 2, 78), std::string(78, ' '));
        EXPECT_EQ(CellChar(1, 23), 0xC0);
        EXPECT_EQ(CellChar(80, 23), 0xD9);
        EXPECT_EQ(TextAt(2, 23, 78), std::string(78, '\xC4'));
        EXPECT_EQ(CellAttr(16, 23), Attr(15, 0));
        EXPECT_EQ(CellAttr(17, 23), Attr(7, 0));
        EXPECT_EQ(CellAttr(35, 23), Attr(8, 0));
        EXPECT_EQ(dos::console::CursorScreenColumn(), 72);
        EXPECT_EQ(dos::console::CursorScreenRow(), 8);
    });
    // The second Up comes when the bar is already on the first item and must leave it there: the
    // menu does not wrap upwards.
    run.step(Down + Up + Up, [] {
        ExpectBarOnRow(3);
    });
    // Sixteen Downs reach the last item and one more wraps to the first. The count works because
    // the step before left the bar on item 1.
    run.step(ToItem(17) + Down, [] {   // from BACK 2 MAiN down to the first item
        ExpectBarOnRow(3);
    });
    run.step(ToItem(6), [] {
        ExpectBarOnRow(8);
        // The previous help text is blanked before the new one is written.
        EXPECT_EQ(TextAt(1, 24, 80), " Which color should KESTRIVA use ?" + std::string(46, ' '));
    });
    run.step(LeaveAll);
    run.runToEnd(0);
    // Moving the bar and leaving with Esc must not change one byte.
    ExpectFileHolds(run, ValidRecord(), Tail);
}

TEST(SettingsMenuOne, EscLeavesTheFileAloneAndReturnsToTheMainMenu)
{
    SetupRun run(ValidRecord(), Tail);
    // The file is dated a day back, so a rewrite shows in its time even when the whole run takes
    // less than one tick of the file system clock.
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(run.dataPath(), old);
    run.step(OpenMenuOne + Esc, [&] {
        // The title from the main menu's image shows that the settings menu has really closed by
        // the time the file's date is checked.
        EXPECT_EQ(TextAt(32, 12, 14), "KESTRIVA SETUP");
        EXPECT_EQ(CellAttr(31, 14), Attr(15, 1));   // main menu bar back on SETTiNGS 1
        EXPECT_EQ(std::filesystem::last_write_time(run.dataPath()), old);
    });
    run.step(Esc);
    run.runToEnd(0);
    ExpectFileHolds(run, ValidRecord(), Tail);
}

TEST(SettingsMenuOne, BackToMainWithEnterStillRewritesTheFile)
{
    SetupRun run(ValidRecord(), Tail);
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(run.dataPath(), old);
    // Leaving by the last item writes the record back unchanged, so the file's time moves while
    // its contents stay equal. Esc in the test before does not write at all.
    run.step(OpenMenuOne + ToItem(17) + Enter, [&] {
        EXPECT_NE(std::filesystem::last_write_time(run.dataPath()), old);
        EXPECT_EQ(TextAt(32, 12, 14), "KESTRIVA SETUP");
    });
    run.step(Esc);
    run.runToEnd(0);
    ExpectFileHolds(run, ValidRecord(), Tail);
}

// A picker for text does not look at the stored value: LOCAL CALLS starts from SHOW THEM even when
// HiDE THEM is stored, so one Enter gives HiDE THEM in both cases. A picker for a number starts
// from the stored one.
TEST(SettingsMenuOne, EachPickerStepsOnceAndWrapsPerItsCycle)
{
    // Each case gives the item, a change to the stored record, the change one Enter should make,
    // and the cells then shown. As signed 16-bit numbers 40000 is -25536 and steps to 40001, while
    // 65535 is -1 and steps to 0. The speed goes up by 20 and returns to 0 from 480, but 490
    // misses that value and goes on to 510. X-POS LOCATE also wraps from above its top, so 100
    // gives 1.
    const PickerCase cases[] = {
        {"LOCAL CALLS starts from its first setting", 3, [](ConfigRecord& r) { r.LocalCalls.assign("HiDE THEM"); },
         [](ConfigRecord& r) { r.LocalCalls.assign("HiDE THEM"); }, "HiDE THEM"},
        {"LOCAL CALLS from SHOW THEM", 3, [](ConfigRecord&) {},
         [](ConfigRecord& r) { r.LocalCalls.assign("HiDE THEM"); }, "HiDE THEM"},
        {"HANDLE/NAME", 5, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.NameKind.assign("NAME  "); }, "NAME  "},
        {"EFFECTS starts from its first setting", 7, [](ConfigRecord& r) { r.NameEffect.assign("NONE    "); },
         [](ConfigRecord& r) { r.NameEffect.assign("NONE    "); }, "NONE    "},
        {"HiDDEN FLAG 1 to 0", 4, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.HiddenFlag = 0; }, "HiDDEN     "},
        {"HiDDEN FLAG 2 to 0", 4, [](ConfigRecord& r) { r.HiddenFlag = 2; }, [](ConfigRecord& r) { r.HiddenFlag = 0; }, "HiDDEN     "},
        {"HiDDEN FLAG counts as signed: 40000 grows", 4, [](ConfigRecord& r) { r.HiddenFlag = 40000; },
         [](ConfigRecord& r) { r.HiddenFlag = 40001; }, "\xB3 H"},   // nothing drawn: the separator row shows through
        {"HiDDEN FLAG 65535 is -1 and steps to 0", 4, [](ConfigRecord& r) { r.HiddenFlag = 65535; },
         [](ConfigRecord& r) { r.HiddenFlag = 0; }, "HiDDEN     "},
        {"COLOR 7 to 1", 6, [](ConfigRecord& r) { r.ListColor = 7; }, [](ConfigRecord& r) { r.ListColor = 1; }, "BLUE   "},
        {"COLOR 0 to 1", 6, [](ConfigRecord& r) { r.ListColor = 0; }, [](ConfigRecord& r) { r.ListColor = 1; }, "BLUE   "},
        {"COLOR 5 to 6", 6, [](ConfigRecord& r) { r.ListColor = 5; }, [](ConfigRecord& r) { r.ListColor = 6; }, "YELLOW "},
        {"SPEED 480 to 0", 8, [](ConfigRecord& r) { r.FlashDelay = 480; }, [](ConfigRecord& r) { r.FlashDelay = 0; }, "0    "},
        {"SPEED off the grid passes the wrap", 8, [](ConfigRecord& r) { r.FlashDelay = 490; },
         [](ConfigRecord& r) { r.FlashDelay = 510; }, "510    "},
        {"X-POS LOCATE 100 to 1", 9, [](ConfigRecord& r) { r.LocationColumn = 100; },
         [](ConfigRecord& r) { r.LocationColumn = 1; }, "1   "},
        {"X-POS BPS", 10, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.SpeedColumn = 46; }, "46    "},
        {"X-POS LOGON", 11, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.LogonColumn = 53; }, "53     "},
        {"X-POS LOGOFF", 12, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.LogoffColumn = 61; }, "61      "},
        {"X-POS TiMES", 13, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.TimesColumn = 71; }, "71       "},
        {"X-POS NAME 80 to 1", 14, [](ConfigRecord& r) { r.NameColumn = 80; }, [](ConfigRecord& r) { r.NameColumn = 1; }, "1   "},
        {"Y-AXiS 0 to 1", 15, [](ConfigRecord& r) { r.FirstRow = 0; }, [](ConfigRecord& r) { r.FirstRow = 1; }, "1  "},
        {"Y-AXiS END 23 to 1", 16, [](ConfigRecord& r) { r.LastRow = 23; }, [](ConfigRecord& r) { r.LastRow = 1; },
         "1" + std::string(16, ' ')},
        // The top of each cycle is reached before it wraps.
        {"COLOR 6 to its top 7", 6, [](ConfigRecord& r) { r.ListColor = 6; }, [](ConfigRecord& r) { r.ListColor = 7; },
         "WHITE  "},
        {"SPEED 460 to its top 480", 8, [](ConfigRecord& r) { r.FlashDelay = 460; },
         [](ConfigRecord& r) { r.FlashDelay = 480; }, "480  "},
        {"X-POS LOCATE 79 to its top 80", 9, [](ConfigRecord& r) { r.LocationColumn = 79; },
         [](ConfigRecord& r) { r.LocationColumn = 80; }, "80  "},
        {"X-POS BPS 79 to 80", 10, [](ConfigRecord& r) { r.SpeedColumn = 79; }, [](ConfigRecord& r) { r.SpeedColumn = 80; },
         "80"},
        {"X-POS LOGON 79 to 80", 11, [](ConfigRecord& r) { r.LogonColumn = 79; },
         [](ConfigRecord& r) { r.LogonColumn = 80; }, "80"},
        {"X-POS LOGOFF 79 to 80", 12, [](ConfigRecord& r) { r.LogoffColumn = 79; },
         [](ConfigRecord& r) { r.LogoffColumn = 80; }, "80"},
        {"X-POS TiMES 79 to 80", 13, [](ConfigRecord& r) { r.TimesColumn = 79; }, [](ConfigRecord& r) { r.TimesColumn = 80; },
         "80"},
        {"X-POS NAME 79 to 80", 14, [](ConfigRecord& r) { r.NameColumn = 79; }, [](ConfigRecord& r) { r.NameColumn = 80; },
         "80"},
        {"Y-AXiS 22 to its top 23", 15, [](ConfigRecord& r) { r.FirstRow = 22; }, [](ConfigRecord& r) { r.FirstRow = 23; },
         "23"},
        {"Y-AXiS END 22 to its top 23", 16, [](ConfigRecord& r) { r.LastRow = 22; }, [](ConfigRecord& r) { r.LastRow = 23; },
         "23"},
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord before = ValidRecord();
        c.stored(before);
        // Copied once the stored change is in, so the only difference left is the one the picker
        // should make. A picker that touched another field would fail the file comparison.
        ConfigRecord after = before;
        c.expected(after);
        SetupRun run(before, Tail);
        // Item 1 stands on row 3.
        int row = c.item + 2;
        run.step(OpenMenuOne + ToItem(c.item) + Enter, [&] {
            ExpectFileHolds(run, after, Tail);
            // This text is a marker for the case with no label to draw, not something to find on
            // the screen. The value cells must then be blank.
            if (c.shown == "\xB3 H")
                EXPECT_EQ(ValueAt(row, 11), std::string(11, ' '));
            else
                EXPECT_EQ(ValueAt(row, c.shown.size()), c.shown);
            ExpectBarOnRow(row);
        });
        // Each case has its own run and file, so it must be played to its end before the next one
        // starts.
        run.step(LeaveAll);
        run.runToEnd(0);
    }
}

TEST(SettingsMenuOne, TextPickersSwitchOnEachEnterAndStartAfreshAtEachOpening)
{
    SetupRun run(ValidRecord(), Tail);
    // The steps change this record as they run, so it follows the order of play and not the order
    // in which they are queued.
    ConfigRecord want = ValidRecord();
    // Two Enters come round to the stored setting again, so the file must equal the original
    // although it was written twice.
    run.step(OpenMenuOne + ToItem(3) + Enter + Enter, [&] {
        ExpectFileHolds(run, want, Tail);   // HiDE THEM, then SHOW THEM again
        EXPECT_EQ(ValueAt(5, 9), "SHOW THEM");
    });
    run.step(Enter, [&] {
        want.LocalCalls.assign("HiDE THEM");
        ExpectFileHolds(run, want, Tail);
    });
    // The file holds HiDE THEM at this point. A picker that began from the stored value would now
    // give SHOW THEM, so the unchanged result proves the fresh start.
    run.step(Esc + OpenMenuOne + ToItem(3) + Enter, [&] {
        ExpectFileHolds(run, want, Tail);   // first setting again, stepped to the second
        EXPECT_EQ(ValueAt(5, 9), "HiDE THEM");
    });
    run.step(LeaveAll);
    run.runToEnd(0);
}

TEST(SettingsMenuOne, EveryEnterRereadsTheFileButPickersKeepTheirOwnCount)
{
    SetupRun run(ValidRecord(), Tail);
    ConfigRecord want = ValidRecord();
    // Item 16 sets LastRow, which is 20 when the menu opens.
    run.step(OpenMenuOne + ToItem(16), [&] {
        // Someone else changes the file while the menu is open.
        ConfigRecord changed = ValidRecord();
        changed.FirstRow = 9;
        // A picker that went by the file would turn this 5 into 6. The 21 expected below shows
        // that it keeps its own count and overwrites the outside change to its own field.
        changed.LastRow = 5;
        WriteBytes(run.dataPath(), ImageBytes(changed) + Tail);
    });
    run.step(Enter, [&] {
        want.FirstRow = 9;    // read again before the change: kept
        want.LastRow = 21;    // the picker goes on from the 20 it started with
        ExpectFileHolds(run, want, Tail);
    });
    run.step(LeaveAll);
    run.runToEnd(0);
}

TEST(SettingsMenuOne, PathsAreEditedInPlaceAndStoredUpperCased)
{
    SetupRun run(ValidRecord(), Tail);
    ConfigRecord want = ValidRecord();
    run.step(OpenMenuOne + Enter, [] {
        // The stored path in white, the free room shaded up to the capacity of 50,
        // and the 51st cell of the placeholder.
        EXPECT_EQ(ValueAt(3, 16), "C:\\BBS\\KESTRIVA\\");
        EXPECT_EQ(CellAttr(23, 3), Attr(15, 0));
        // The path takes 16 of the 51 cells, which leaves 35 shaded. They end at column 73, so
        // column 74 is the first blank one.
        EXPECT_EQ(ValueAt(3 + 0, 51).substr(16), std::string(35, '\xB1'));
        EXPECT_EQ(CellAttr(40, 3), Attr(8, 0));
        EXPECT_EQ(TextAt(74, 3, 1), " ");
        EXPECT_EQ(dos::console::CursorScreenColumn(), 23);
        EXPECT_EQ(dos::console::CursorScreenRow(), 3);
    });
    // End comes first because typing starts at the front of the text. The addition is typed in
    // small letters and stored in capitals.
    run.step(Extended(pc::scan::End) + Typed("door\\") + Enter, [&] {
        want.FilesPath.assign("C:\\BBS\\KESTRIVA\\DOOR\\");
        ExpectFileHolds(run, want, Tail);
        // The path now has 21 characters and is padded to 31 cells, up to column 53. The
        // placeholder reached column 73, so the 20 cells after the value have to be blanked
        // separately.
        EXPECT_EQ(ValueAt(3, 31), "C:\\BBS\\KESTRIVA\\DOOR\\" + std::string(10, ' '));
        EXPECT_EQ(TextAt(54, 3, 20), std::string(20, ' '));   // the placeholder is gone
    });
    run.step(Down + Enter, [] {
        // PATH 2 ANSi draws no placeholder of its own: the field alone.
        EXPECT_EQ(ValueAt(4, 28), "C:\\BBS\\KESTRIVA\\LASTCALL.ANS");
        EXPECT_EQ(ValueAt(4, 22).substr(28 - 6), "");
        // 28 characters from column 23 end at column 50, and the remaining 22 of the capacity of
        // 50 are shaded up to column 72.
        EXPECT_EQ(TextAt(51, 4, 22), std::string(22, '\xB1'));
        EXPECT_EQ(TextAt(73, 4, 1), " ");
    });
    // Esc in a path field does not bring the old path back: the text is emptied, and the empty
    // path is stored.
    run.step(Esc, [&] {
        want.ScreenFile.assign("");
        ExpectFileHolds(run, want, Tail);
    });
    // The bar is still on the same item, so Enter opens the field again, now empty, and the typed
    // path is the whole value.
    run.step(Enter + Typed("d:\\ans\\lc.ans\xE4") + Enter, [&] {
        want.ScreenFile.assign("D:\\ANS\\LC.ANS\xE4");   // only a to z change case
        ExpectFileHolds(run, want, Tail);
        EXPECT_EQ(ValueAt(4, 26), "D:\\ANS\\LC.ANS\xE4" + std::string(12, ' '));
    });
    // The first path is emptied in the same way, and its old characters must also disappear from
    // the screen.
    run.step(Up + Enter + Esc, [&] {
        want.FilesPath.assign("");
        ExpectFileHolds(run, want, Tail);
        EXPECT_EQ(ValueAt(3, 10), std::string(10, ' '));
    });
    run.step(LeaveAll);
    run.runToEnd(0);
}

TEST(SettingsMenuOne, LongValuesStopShortOfTheFrame)
{
    ConfigRecord record = ValidRecord();
    // Fifty characters are the most the field accepts, so this is the longest path that can be
    // typed.
    record.FilesPath.assign(std::string(50, 'P'));
    record.ScreenFile.assign(std::string(70, 'S'));   // longer than the setup lets anyone type
    SetupRun run(record, Tail);
    run.step(OpenMenuOne, [] {
        // From column 23 there are 57 cells before the frame at column 80. The first path fits
        // with 7 to spare, and the second loses 13 of its 70 characters on the screen.
        EXPECT_EQ(TextAt(23, 3, 57), std::string(50, 'P') + std::string(7, ' '));
        EXPECT_EQ(TextAt(23, 4, 57), std::string(57, 'S'));
        // Written in full, the 70 characters would cross the frame and run on into row 5, so the
        // rows around the long value are checked on both sides.
        for (int row : {3, 4, 5}) {
            EXPECT_EQ(CellChar(80, row), 0xB3) << "row " << row;
            EXPECT_EQ(CellChar(1, row), 0xB3) << "row " << row;
        }
    });
    run.step(LeaveAll);
    run.runToEnd(0);
}

} // namespace
