/*
 * Drives the second settings menu of the setup program with scripted keys and checks both the
 * screen and the data file after each batch. A test builds a stored record, queues steps on a
 * SetupRun and then calls runToEnd, which is when the program runs and the queued checks fire.
 * Checks share a local expected record that they update field by field, so they depend on the
 * order of the steps. Comparing the whole file each time also shows that no other field and none
 * of the trailing bytes changed.
 */
#include <gtest/gtest.h>

#include "dos/Console.h"
#include "tests/setup/SetupHarness.h"
#include "tests/support/TestMachine.h"

using namespace setup_test;
using kestriva::ConfigRecord;
using testing_support::CellAttr;
using testing_support::CellChar;

namespace {

const Keys OpenMenuTwo = Down + Enter;   // SETTiNGS 2 is the second main item
// The first Esc goes back to the main menu, the second ends the program, so this only works when
// no text field is open.
const Keys LeaveAll = Esc + Esc;
// Bytes placed after the record in the file, which every save must leave alone. The second escape
// ends at the t, since that is not a hex digit.
const std::string Tail = "\x01\x02tail";

// Counts from 1 with the bar on the first item: item 11 takes ten Downs. From any other item the
// move is relative to where the bar stands.
Keys ToItem(int n) { return Downs(n - 1); }
// Values start at column 23, and item n sits on row n + 2.
std::string ValueAt(int row, std::size_t length) { return TextAt(23, row, length); }

void ExpectHelp(const std::string& text)
{
    // Compares the full 80 cells, so leftovers of a longer earlier help line fail the test. The
    // text must not exceed 80 characters, because the unsigned subtraction would wrap to a huge
    // count.
    EXPECT_EQ(TextAt(1, 24, 80), text + std::string(80 - text.size(), ' '));
}

TEST(SettingsMenuTwo, OpensWithTheStoredValuesUnderItsOwnTitle)
{
    SetupRun run(ValidRecord(), Tail);
    run.step(OpenMenuTwo, [] {
        // The trailing spaces are part of the expectation: they cover the cells that a longer
        // value could have left filled.
        const std::pair<int, std::string> values[] = {
            {3, "LOCAL" + std::string(52, ' ')},
            {4, "NEW" + std::string(49, ' ')},
            {5, "Press any key" + std::string(27, ' ')},
            {6, "YELLOW      "},
            {7, "30     "},
            {8, "23     "},
            {9, "FLASH"},
            {10, "60    "},
            {11, "SHOW DATE "},
            {12, "LIGHTCYAN    "},
            {13, "-"},
            {14, "60      "},
            {15, "2      "},
            {16, "DARKGRAY     "},
            {17, "Back to the board..."},
            {18, "25       "},
            {19, "23       "},
            {20, "WHITE       "},
        };
        for (const auto& [row, text] : values) {
            EXPECT_EQ(ValueAt(row, text.size()), text) << "row " << row;
            EXPECT_EQ(TextAt(19, row, 1), ":") << "row " << row;
        }
        // Row 21 holds the way back, an item without a value, so it has no colon.
        EXPECT_EQ(TextAt(19, 21, 1), " ");
        EXPECT_EQ(TextAt(3, 21, 14), " BACK 2 MAiN  ");
        // The bar starts on the first item: white on red, 4 << 4 | 15 = 0x4F.
        EXPECT_EQ(CellAttr(3, 3), Attr(15, 4));
        EXPECT_EQ(TextAt(9, 1, 17), ">KESTRIVA SETUP2<");
        ExpectHelp(" Which String should be shown at Local Calls (if enabled) ?     ");
        EXPECT_EQ(CellChar(80, 22), 0xB3);
    });
    run.step(ToItem(11), [] {
        ExpectHelp(" Which type of character should be displayed between the date ? e.g. : \"-\" ");
    });
    run.step(LeaveAll);
    run.runToEnd(0);
    ExpectFileHolds(run, ValidRecord(), Tail);
}

TEST(SettingsMenuTwo, EmptiedCallTextsFallBackToTheirDefaultsButThePromptMayStayEmpty)
{
    ConfigRecord record = ValidRecord();
    record.LocalCallText.assign("LOKAL");
    record.NewCallText.assign("N3W");
    SetupRun run(record, Tail);
    // Lives until runToEnd returns, as the queued checks capture it by reference and change it
    // while the program runs.
    ConfigRecord want = record;
    run.step(OpenMenuTwo + Enter, [] {
        // LOCAL FiELD: capacity 5, a five-cell placeholder.
        EXPECT_EQ(ValueAt(3, 6), "LOKAL ");
        EXPECT_EQ(dos::console::CursorScreenColumn(), 23);
    });
    // Esc inside an open field empties it and stores the result at once; it does not leave the
    // menu. An empty text here is replaced by LOCAL.
    run.step(Esc, [&] {
        want.LocalCallText.assign("LOCAL");
        ExpectFileHolds(run, want, Tail);
        EXPECT_EQ(ValueAt(3, 57), "LOCAL" + std::string(52, ' '));
    });
    run.step(Down + Enter, [] {
        // Three characters and two placeholder cells make up the capacity of 5; the blank after
        // them marks the field's end.
        EXPECT_EQ(ValueAt(4, 6), "N3W\xB1\xB1 ");
    });
    run.step(Esc, [&] {
        want.NewCallText.assign("NEW");
        ExpectFileHolds(run, want, Tail);
    });
    // Unlike the two texts above, the prompt has no default, so the empty text itself is stored.
    run.step(Down + Enter + Esc, [&] {
        want.PromptText.assign("");
        ExpectFileHolds(run, want, Tail);
        EXPECT_EQ(ValueAt(5, 30), std::string(30, ' '));
    });
    // The bar is on item 3 here, so twelve Downs lead to item 15, which is row 17.
    run.step(ToItem(13) + Enter, [] {
        // RETURN STRiNG: the field, its 30-cell placeholder.
        EXPECT_EQ(ValueAt(17, 31), "Back to the board..." + std::string(10, '\xB1') + " ");
    });
    // The cursor opens on the first cell, so End is needed to append. The 20 stored characters
    // plus 5 typed give 25, and the last 6 of the 31 cells must be blank again.
    run.step(Extended(pc::scan::End) + Typed(" bye!") + Enter, [&] {
        want.ReturnText.assign("Back to the board... bye!");
        ExpectFileHolds(run, want, Tail);
        EXPECT_EQ(ValueAt(17, 31), "Back to the board... bye!" + std::string(6, ' '));
    });
    run.step(LeaveAll);
    run.runToEnd(0);
}

TEST(SettingsMenuTwo, AFullCallTextTakesNoSixthCharacterButCanBeTypedOver)
{
    SetupRun run(ValidRecord(), Tail);
    ConfigRecord want = ValidRecord();
    // LOCAL already fills all 5 cells, so the inserted X is dropped and Enter stores the text
    // unchanged.
    run.step(OpenMenuTwo + Enter + Typed("X") + Enter, [&] {
        ExpectFileHolds(run, want, Tail);
    });
    // Ins switches to overwriting, which needs no free cell: X replaces the L under the cursor.
    run.step(Enter + Extended(pc::scan::Ins) + Typed("X") + Enter, [&] {
        want.LocalCallText.assign("XOCAL");
        ExpectFileHolds(run, want, Tail);
        EXPECT_EQ(ValueAt(3, 5), "XOCAL");
    });
    run.step(LeaveAll);
    run.runToEnd(0);
}

TEST(SettingsMenuTwo, EachPickerContinuesFromTheStoredValue)
{
    // Each row is one Enter on a picker. Colours wrap from 15 to 1, skipping 0, and the delay
    // moves in steps of 20. It wraps at exactly 780, so a stored 800 goes on to 820. An empty
    // stored lambda keeps the valid record's value.
    const PickerCase cases[] = {
        {"ENTER COLOR 15 to 1", 4, [](ConfigRecord& r) { r.PromptColor = 15; }, [](ConfigRecord& r) { r.PromptColor = 1; },
         "BLUE        "},
        {"ENTER COLOR 12 to 13 fills its 12 cells", 4, [](ConfigRecord& r) { r.PromptColor = 12; },
         [](ConfigRecord& r) { r.PromptColor = 13; }, "LIGHTMAGENTA"},
        {"X-POS ENTER 80 to 1", 5, [](ConfigRecord& r) { r.PromptColumn = 80; }, [](ConfigRecord& r) { r.PromptColumn = 1; },
         "1     "},
        {"Y-POS ENTER 23 to 1", 6, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.PromptRow = 1; }, "1     "},
        {"PROMPT EFFECT 0 to 1", 7, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.PromptEffect = 1; }, "NONE "},
        {"PROMPT EFFECT 7 to 0", 7, [](ConfigRecord& r) { r.PromptEffect = 7; }, [](ConfigRecord& r) { r.PromptEffect = 0; },
         "FLASH"},
        {"FLASH SPEED 780 to 0", 8, [](ConfigRecord& r) { r.PromptDelay = 780; }, [](ConfigRecord& r) { r.PromptDelay = 0; },
         "0    "},
        {"FLASH SPEED 800 keeps counting", 8, [](ConfigRecord& r) { r.PromptDelay = 800; },
         [](ConfigRecord& r) { r.PromptDelay = 820; }, "820    "},
        {"SHOW DATE 0 to 1", 9, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.DateMode = 1; }, "LET iT BE "},
        {"DATE COLOR 11 to 12", 10, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.DateColor = 12; }, "LIGHTRED     "},
        {"DATE COLOR 12 to 13", 10, [](ConfigRecord& r) { r.DateColor = 12; }, [](ConfigRecord& r) { r.DateColor = 13; },
         "LIGHTMAGENTA  "},
        {"X-POS DATE", 12, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.DateColumn = 61; }, "61      "},
        {"Y-POS DATE 0 to 1", 13, [](ConfigRecord& r) { r.DateRow = 0; }, [](ConfigRecord& r) { r.DateRow = 1; }, "1      "},
        {"CHAR COLOR 8 to 9", 14, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.SeparatorColor = 9; }, "LIGHTBLUE    "},
        {"X-POS RETURN", 16, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.ReturnColumn = 26; }, "26       "},
        {"Y-POS RETURN 23 to 1", 17, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.ReturnRow = 1; }, "1       "},
        {"RETURN COLOR 15 to 1", 18, [](ConfigRecord&) {}, [](ConfigRecord& r) { r.ReturnColor = 1; }, "BLUE        "},
        // The top of each cycle is reached before it wraps.
        {"ENTER COLOR 14 to its top 15", 4, [](ConfigRecord& r) { r.PromptColor = 14; },
         [](ConfigRecord& r) { r.PromptColor = 15; }, "WHITE "},
        {"X-POS ENTER 79 to its top 80", 5, [](ConfigRecord& r) { r.PromptColumn = 79; },
         [](ConfigRecord& r) { r.PromptColumn = 80; }, "80"},
        {"Y-POS ENTER 22 to its top 23", 6, [](ConfigRecord& r) { r.PromptRow = 22; },
         [](ConfigRecord& r) { r.PromptRow = 23; }, "23"},
        {"FLASH SPEED 760 to its top 780", 8, [](ConfigRecord& r) { r.PromptDelay = 760; },
         [](ConfigRecord& r) { r.PromptDelay = 780; }, "780"},
        {"SHOW DATE 1 to 0", 9, [](ConfigRecord& r) { r.DateMode = 1; }, [](ConfigRecord& r) { r.DateMode = 0; }, ""},
        {"DATE COLOR 14 to its top 15", 10, [](ConfigRecord& r) { r.DateColor = 14; },
         [](ConfigRecord& r) { r.DateColor = 15; }, "WHITE "},
        {"X-POS DATE 79 to its top 80", 12, [](ConfigRecord& r) { r.DateColumn = 79; },
         [](ConfigRecord& r) { r.DateColumn = 80; }, "80"},
        {"Y-POS DATE 22 to its top 23", 13, [](ConfigRecord& r) { r.DateRow = 22; }, [](ConfigRecord& r) { r.DateRow = 23; },
         "23"},
        {"CHAR COLOR 14 to its top 15", 14, [](ConfigRecord& r) { r.SeparatorColor = 14; },
         [](ConfigRecord& r) { r.SeparatorColor = 15; }, "WHITE "},
        {"X-POS RETURN 79 to its top 80", 16, [](ConfigRecord& r) { r.ReturnColumn = 79; },
         [](ConfigRecord& r) { r.ReturnColumn = 80; }, "80"},
        {"Y-POS RETURN 22 to its top 23", 17, [](ConfigRecord& r) { r.ReturnRow = 22; },
         [](ConfigRecord& r) { r.ReturnRow = 23; }, "23"},
        {"RETURN COLOR 14 to its top 15", 18, [](ConfigRecord& r) { r.ReturnColor = 14; },
         [](ConfigRecord& r) { r.ReturnColor = 15; }, "WHITE "},
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord before = ValidRecord();
        c.stored(before);
        // Copied after the stored value is set, so the two records differ only in what the Enter
        // should change.
        ConfigRecord after = before;
        c.expected(after);
        SetupRun run(before, Tail);
        run.step(OpenMenuTwo + ToItem(c.item) + Enter, [&] {
            ExpectFileHolds(run, after, Tail);
            // Compares only as many cells as the case lists; an empty text checks no cell and
            // leaves the file as the only proof.
            EXPECT_EQ(ValueAt(c.item + 2, c.shown.size()), c.shown);
        });
        run.step(LeaveAll);
        run.runToEnd(0);
    }
}

TEST(SettingsMenuTwo, DateCharTakesTheNextKeyWhateverItIs)
{
    SetupRun run(ValidRecord(), Tail);
    ConfigRecord want = ValidRecord();
    run.step(OpenMenuTwo + ToItem(11) + Enter, [] {
        EXPECT_EQ(CellChar(23, 13), 0xB1);
        EXPECT_EQ(CellAttr(23, 13), Attr(8, 0));
        EXPECT_EQ(dos::console::CursorScreenColumn(), 23);
    });
    // One key is enough: it is stored without a closing Enter.
    run.step(Typed("*"), [&] {
        want.DateSeparator = '*';
        ExpectFileHolds(run, want, Tail);
        EXPECT_EQ(ValueAt(13, 2), "* ");
    });
    run.step(Enter + Typed("\b"), [&] {
        // A control character is stored and shown as its glyph.
        want.DateSeparator = 8;
        ExpectFileHolds(run, want, Tail);
        EXPECT_EQ(CellChar(23, 13), 8);
        // The cell to the left stays blank, so the backspace was taken as data and not carried out
        // as an edit.
        EXPECT_EQ(CellChar(22, 13), ' ');
    });
    // An extended key reaches the program as two reads, a zero and then the scan code.
    run.step(Enter + Down, [&] {
        // The arrow's first half is the separator; its second half moves the bar.
        want.DateSeparator = 0;
        ExpectFileHolds(run, want, Tail);
        EXPECT_EQ(CellChar(23, 13), 0);
        // The bar went from item 11 on row 13 to item 12 on row 14, and the row it left is back to
        // white on black.
        EXPECT_EQ(CellAttr(3, 14), Attr(15, 4));
        EXPECT_EQ(CellAttr(3, 13), Attr(15, 0));
    });
    run.step(LeaveAll);
    run.runToEnd(0);
}

} // namespace
