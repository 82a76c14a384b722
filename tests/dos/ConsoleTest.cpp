#include <gtest/gtest.h>

#include <string>

#include "dos/Console.h"
#include "dos/PolledPort.h"
#include "machine/Clock.h"
#include "machine/DefinedPoints.h"
#include "machine/Keyboard.h"
#include "tests/support/MemorySerialLine.h"
#include "tests/support/TestMachine.h"

using namespace pc;
using namespace dos;
using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::ScreenRow;

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::BootTestMachine(); }
};

TEST_F(ConsoleTest, CursorMovesRelativeToWindowAndIgnoresPositionsOutsideIt)
{
    console::Window(11, 5, 20, 8);
    EXPECT_EQ(console::WhereX(), 1);
    EXPECT_EQ(console::WhereY(), 1);
    console::GotoXY(3, 2);
    EXPECT_EQ(console::CursorScreenColumn(), 13);
    EXPECT_EQ(console::CursorScreenRow(), 6);
    const int outside[][2] = {{0, 1}, {1, 0}, {11, 1}, {1, 5}, {-1, -1}};
    for (const auto& position : outside) {
        console::GotoXY(position[0], position[1]);
        EXPECT_EQ(console::WhereX(), 3);
        EXPECT_EQ(console::WhereY(), 2);
    }
}

TEST_F(ConsoleTest, PlainOutputWrapsAtWindowEdgeAndScrollsInsideTheWindow)
{
    console::Window(1, 1, 80, 3);
    console::Write("row one\r\nrow two\r\nrow three");
    EXPECT_EQ(ScreenRow(1).substr(0, 7), "row one");
    console::Write("\r\nrow four");
    EXPECT_EQ(ScreenRow(1).substr(0, 7), "row two");
    EXPECT_EQ(ScreenRow(3).substr(0, 8), "row four");
    EXPECT_EQ(ScreenRow(4).substr(0, 8), "        ");

    console::Window(1, 10, 5, 12);
    console::Write("abcdefg");
    EXPECT_EQ(ScreenRow(10).substr(0, 5), "abcde");
    EXPECT_EQ(ScreenRow(11).substr(0, 2), "fg");
    EXPECT_EQ(ScreenRow(11).substr(5, 1), " ");   // outside the window: untouched blank
}

TEST_F(ConsoleTest, ControlBytesActOnTheCursor)
{
    console::Write("abc\x08X");
    EXPECT_EQ(ScreenRow(1).substr(0, 3), "abX");
    console::Write("\x07");
    EXPECT_EQ(console::BellCount(), 1u);
    console::Write("\n");
    EXPECT_EQ(console::WhereX(), 4);
    EXPECT_EQ(console::WhereY(), 2);
    console::GotoXY(1, 2);
    console::Write("\x08");   // nothing left of column 1
    EXPECT_EQ(console::WhereX(), 1);
    console::Write(uint8_t{27});   // ESC is just a glyph for plain output
    EXPECT_EQ(CellChar(1, 2), 27);
}

TEST_F(ConsoleTest, ColoursWithBlinkAndClearsUseTheBackground)
{
    console::TextColor(14);
    console::TextBackground(1);
    console::Write("x");
    EXPECT_EQ(CellAttr(1, 1), 0x1E);
    console::TextColor(16 + 4);
    console::Write("y");
    EXPECT_EQ(CellAttr(2, 1), 0x94);
    console::Window(1, 1, 80, 24);
    console::TextBackground(2);
    console::GotoXY(40, 3);
    console::ClrEol();
    EXPECT_EQ(CellAttr(39, 3), 0x07);
    EXPECT_EQ(CellAttr(40, 3) & 0x70, 0x20);
    EXPECT_EQ(CellAttr(80, 3) & 0x70, 0x20);
    console::ClrScr();
    EXPECT_EQ(CellAttr(1, 24) & 0x70, 0x20);
    EXPECT_EQ(CellAttr(1, 25), 0x07);   // the row below the window is kept
    EXPECT_EQ(console::WhereX(), 1);
    EXPECT_EQ(console::WhereY(), 1);
}

TEST_F(ConsoleTest, ExtendedKeysReadAsZeroThenScanCode)
{
    PushText("a");
    PushExtendedKey(scan::F1);
    ASSERT_TRUE(console::KeyPressed());
    EXPECT_EQ(console::ReadKey(), 'a');
    EXPECT_EQ(console::ReadKey(), 0);
    EXPECT_TRUE(console::KeyPressed());
    EXPECT_EQ(console::ReadKey(), scan::F1);
    EXPECT_FALSE(console::KeyPressed());
}

TEST_F(ConsoleTest, LineInputEchoesAndHonoursBackspace)
{
    PushText("nigx\x08ht owl\r");
    EXPECT_EQ(console::ReadLn(), "night owl");
    EXPECT_EQ(ScreenRow(1).substr(0, 10), "night owl ");
    EXPECT_EQ(console::WhereY(), 2);
}

TEST_F(ConsoleTest, DelayAdvancesTheTestClock)
{
    uint64_t before = MonotonicMs();
    console::Delay(250);
    EXPECT_EQ(MonotonicMs() - before, 250u);
}

// On the host's clock a delay with nothing arriving is one sleep, not a
// sleep in slices: an idle door wakes as often as its own delays end.
TEST_F(ConsoleTest, DelayOnTheHostClockSleepsOnceWhenNothingArrives)
{
    UseHostClock();
    uint64_t waitsBefore = IdleWaitCount();
    uint64_t before = MonotonicMs();
    console::Delay(120);
    EXPECT_GE(MonotonicMs() - before, 120u);
    EXPECT_EQ(IdleWaitCount() - waitsBefore, 1u);
    testing_support::BootTestMachine();
}

// A program that tests the keyboard between the bytes it takes from a
// serial port (a key wait swallowing a caller's keys) is at work: it is not
// slowed down as a loop of empty key tests is, which gives time back.
TEST_F(ConsoleTest, KeyTestsBetweenSerialBytesTakenAreWorkNotAnIdleLoop)
{
    constexpr std::size_t Bytes = 1000;
    testing_support::MemorySerialLine* line = testing_support::PlugMemoryLine();
    line->type(std::string(Bytes, '\x01'));
    uint64_t waitsBefore = IdleWaitCount();
    for (std::size_t taken = 0; taken < Bytes;) {
        ASSERT_FALSE(console::KeyPressed());
        if (polledport::LineStatus(0) & uart::DataReady) {
            polledport::ReadData(0);
            ++taken;
        }
    }
    EXPECT_EQ(IdleWaitCount() - waitsBefore, 0u) << "taking the caller's bytes was slowed down as an idle loop";

    for (std::size_t i = 0; i < Bytes; ++i)
        console::KeyPressed();
    EXPECT_GT(IdleWaitCount() - waitsBefore, 0u) << "empty key tests gave no time back";
}

} // namespace
