/*
 * Feeds scripted keys to the setup's line editor and checks the text it hands back, then the
 * cells, cursor position and cursor shapes while it waits for a key. The editor takes its column
 * and capacity from globals and its row from the cursor, so these are set before each call. Keys
 * and checks are queued first as well, because the call returns only on Enter or Esc.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dos/Bios.h"
#include "dos/Console.h"
#include "machine/Interrupts.h"
#include "setup/FieldEditors.h"
#include "tests/setup/SetupHarness.h"
#include "tests/support/TestMachine.h"

using namespace setup_test;
using testing_support::CellAttr;
using testing_support::CellChar;

namespace {

constexpr int Row = 7;
constexpr int Start = 23;
// The extended keys reach the editor in two halves, a lead and a scan code, while Backspace and
// Tab are single characters. Left has the scan code of the letter K, which the Tab cases below
// make use of.
const Keys Ins = Extended(pc::scan::Ins), Del = Extended(pc::scan::Del), Home = Extended(pc::scan::Home),
           End = Extended(pc::scan::End), Left = Extended(pc::scan::Left), Right = Extended(pc::scan::Right),
           Backspace = Typed("\b"), Tab = Typed("\t");

class EditLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        script.install();
    }

    // Edits text with the capacity given, the keys typed in one step.
    std::string edit(std::string text, int capacity, const Keys& keys,
                     const kestriva::CharSet& allowed = kestriva::CharRange(32, 255))
    {
        kestriva::EditColumn = Start;
        // The width passed to EditLine stays 30 and this global adjusts it, so a capacity of 5 is
        // stored as -25.
        kestriva::EditExtra = static_cast<int16_t>(capacity - 30);
        dos::console::GotoXY(Start, Row);
        script.step(keys);
        kestriva::EditLine(allowed, 30, text);
        // EditLine changes its argument in place, so the local copy is the result.
        return text;
    }

    KeyScript script;
};

TEST_F(EditLineTest, KeysEditTheTextAsTheyShould)
{
    struct Case {
        const char* name;
        std::string text;
        int capacity;
        Keys keys;
        std::string want;
    };
    // Each key list ends in Enter or Esc, since nothing else ends the edit. The cursor starts on
    // the first character, so "ABC" with End, Left and x goes from after C to on C, and x lands
    // before it: ABxC. A full field has no room to insert, but overwriting inside it adds no
    // length and is still allowed.
    const Case cases[] = {
        {"typing inserts at the start", "ABC", 30, Typed("xy") + Enter, "xyABC"},
        {"End then typing appends", "ABC", 30, End + Typed("x") + Enter, "ABCx"},
        {"Left moves back one", "ABC", 30, End + Left + Typed("x") + Enter, "ABxC"},
        {"Left stops at the start", "ABC", 30, Left + Left + Typed("x") + Enter, "xABC"},
        {"Right stops after the last character", "AB", 30, Right + Right + Right + Typed("x") + Enter, "ABx"},
        {"Home goes to the start", "ABC", 30, End + Home + Typed("x") + Enter, "xABC"},
        {"overwrite replaces, then appends after the end", "ABC", 30, Ins + Typed("xyzw") + Enter, "xyzw"},
        {"Ins switches back to insert", "ABC", 30, Ins + Ins + Typed("x") + Enter, "xABC"},
        {"Backspace at the start does nothing", "ABC", 30, Backspace + Enter, "ABC"},
        {"Backspace deletes left of the cursor", "ABC", 30, End + Left + Backspace + Enter, "AC"},
        {"Del deletes under the cursor", "ABC", 30, Right + Del + Enter, "AC"},
        {"Del after the last character does nothing", "ABC", 30, End + Del + Enter, "ABC"},
        {"Esc empties the text", "ABC", 30, Typed("x") + Esc, ""},
        {"Enter keeps the text", "ABC", 30, Enter, "ABC"},
        {"a full field ignores typing in insert mode", "LOCAL", 5, Typed("Z") + End + Typed("Z") + Enter, "LOCAL"},
        {"a full field is typed over in overwrite mode", "LOCAL", 5, Ins + Typed("Z") + Enter, "ZOCAL"},
        {"overwrite after the end of a full field is ignored", "LOCAL", 5, Ins + End + Typed("Z") + Enter, "LOCAL"},
        {"a field filling up stops taking keys", "", 5, Typed("ABCDEFG") + Enter, "ABCDE"},
        {"Tab then K is the Left arrow", "ABC", 30, End + Tab + Typed("K") + Typed("x") + Enter, "ABxC"},
        {"Tab then an unknown code does nothing", "ABC", 30, Tab + Typed("Q") + Typed("x") + Enter, "xABC"},
        {"the first half of an arrow waits for its code", "ABC", 30, End + Left + Typed("x") + Enter, "ABxC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit(c.text, c.capacity, c.keys), c.want) << c.name;
}

TEST_F(EditLineTest, CharactersOutsideTheAllowedSetAreIgnored)
{
    kestriva::CharSet digits = kestriva::CharRange('0', '9');
    // The literal is split because a hex escape takes in every hex digit that follows, so the 3
    // would otherwise become part of the B1 code.
    EXPECT_EQ(edit("", 30, Typed("1a2\xB1" "3") + Enter, digits), "123");
}

TEST_F(EditLineTest, FieldShowsTextInWhiteAndTheFreeRoomShadedWithTheCursorVisible)
{
    std::vector<uint16_t> shapes;
    // Setting an empty service returns the current one, which the replacement below calls after
    // noting each change of cursor shape (function 01h, shape in CX).
    pc::InterruptService bios = pc::SetInterruptService(0x10, nullptr);
    pc::SetInterruptService(0x10, [&](pc::Registers& r) {
        if (r.ah() == 0x01)
            shapes.push_back(r.cx);
        bios(r);
    });
    // These checks are only queued here. They run inside the EditLine call further down, once it
    // waits for a key.
    script.atFirstWait([&] {
        EXPECT_EQ(TextAt(Start, Row, 5), "ABC\xB1\xB1");
        EXPECT_EQ(CellAttr(Start, Row), Attr(15, 0));
        EXPECT_EQ(CellAttr(Start + 3, Row), Attr(8, 0));
        EXPECT_EQ(TextAt(Start + 5, Row, 1), " ");   // nothing past the capacity
        EXPECT_EQ(dos::console::CursorScreenColumn(), Start);
        EXPECT_EQ(dos::console::CursorScreenRow(), Row);
        // Hidden while the field is drawn, an underline once it is.
        EXPECT_EQ(shapes, (std::vector<uint16_t>{0x3000, 0x0607}));
        EXPECT_TRUE(pc::CursorVisible());
    });
    script.step(End, [&] {
        EXPECT_EQ(dos::console::CursorScreenColumn(), Start + 3);
        EXPECT_EQ(shapes.size(), 2u);   // a cursor move draws nothing
    });
    // A changed text redraws the field, which hides the cursor and shows it again: two more
    // shapes, four in all.
    script.step(Backspace, [&] {
        EXPECT_EQ(TextAt(Start, Row, 5), "AB\xB1\xB1\xB1");
        EXPECT_EQ(shapes.size(), 4u);
    });
    script.step(Esc);
    kestriva::EditColumn = Start;
    // 30 less 25 leaves a field of five cells, three for the text and two shaded.
    kestriva::EditExtra = -25;
    dos::console::GotoXY(Start, Row);
    std::string text = "ABC";
    kestriva::EditLine(kestriva::CharRange(32, 255), 30, text);
    EXPECT_EQ(text, "");
    // Esc redraws the emptied field before the call returns, so all five cells are shaded.
    EXPECT_EQ(TextAt(Start, Row, 5), std::string(5, '\xB1'));
    // Checks inside steps count only if the steps ran, so the end of the script is checked too.
    EXPECT_TRUE(script.finish());
}

} // namespace
