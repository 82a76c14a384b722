/*
 * Plays a remote caller on port 1 against the door's output, input, chat, file display and RIP
 * query, and compares the bytes that reach the caller with the local 80x24 screen. The fixture
 * boots the door, attaches the caller's line and opens the port before a test body runs. Door
 * calls send bytes out, and sent() returns what has arrived since the previous call, so calls to
 * it must follow the order of the output. Input comes from caller->type, from the local key queue,
 * or from whileRunning callbacks that react to received bytes while a door call is still busy.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "comm/PortLayer.h"
#include "dos/Console.h"
#include "machine/Keyboard.h"
#include "machine/DefinedPoints.h"
#include "runtime/DoorChat.h"
#include "runtime/DoorInput.h"
#include "runtime/DoorOutput.h"
#include "runtime/DoorSession.h"
#include "runtime/DoorStartup.h"
#include "runtime/EnvironmentDetection.h"
#include "runtime/FileDisplay.h"
#include "tests/support/CallerLine.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

using testing_support::CallerLine;
using testing_support::ScreenRow;

namespace {

class CallerOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestDoor();
        caller = std::make_unique<CallerLine>(1);
        // These fields are set after the boot and before PortOpen, so the session is a remote one
        // on port 1 by the time the port opens.
        DoorSession.LocalMode = false;
        DoorSession.StatusLineOn = false;
        DoorSession.ComPort = 1;
        dos::console::Window(1, 1, 80, 24);
        PortSelectInternal();
        PortOpen(1);
        PortSetSpeed(38400);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test waits on a port
        // that did not open.
        ASSERT_TRUE(PortReady);
    }

    void TearDown() override
    {
        PortClose(1);
        caller.reset();
    }

    // What the caller received since the last call.
    std::string sent()
    {
        // Flush and idle come before the read, otherwise bytes still queued would turn up in a
        // later call. received() has to return the whole history, as seen is an offset into it:
        // after the 7 bytes of "\x1b[1;33m" seen is 7, and a call with nothing new returns an
        // empty string.
        PortFlush();
        pc::IdleWait(0);   // the host line hands its batch over when the machine idles
        std::string all = caller->received();
        std::string fresh = all.substr(seen);
        seen = all.size();
        return fresh;
    }

    std::unique_ptr<CallerLine> caller;
    std::size_t seen = 0;
};

TEST_F(CallerOutputTest, EveryOperationSendsItsSequenceAndNothingWhenTheColourStays)
{
    DoorSetColor(14);
    EXPECT_EQ(sent(), "\x1b[1;33m");
    DoorSetColor(14);
    EXPECT_EQ(sent(), "");
    DoorSetBackground(4);
    EXPECT_EQ(sent(), "\x1b[41m");
    // The three calls together send nothing: 32 and 8 leave the current colours alone, and 14 on 4
    // is already the current pair. Had either of the first two taken effect, the pair call would
    // have had to send a sequence.
    DoorSetColor(32);
    DoorSetBackground(8);
    DoorSetColorPair(14, 4);
    EXPECT_EQ(sent(), "");
    DoorSetColorPair(7, 0);
    EXPECT_EQ(sent(), "\x1b[0m");
    // The call takes the column first but the sequence carries the row first, and column 0 goes
    // out as it is, not raised to 1.
    DoorGotoXY(0, 5);
    EXPECT_EQ(sent(), "\x1b[5;0f");
    DoorGotoXY(1, 24);
    EXPECT_EQ(sent(), "\x1b[24;1f");
    DoorClearScreen();
    DoorClearEol();
    EXPECT_EQ(sent(), "\x1b[2J\x1b[K");
    DoorWrite("hi");
    DoorWriteChar(0);
    DoorWriteChar(255);
    DoorWriteLine("there");
    // The length 11 is 2 + 1 + 1 + 5 + 2 bytes. Without it the expected string would end at the
    // zero byte after "hi".
    EXPECT_EQ(sent(), std::string("hi\0\xFFthere\r\n", 11));
    EXPECT_EQ(ScreenRow(1).substr(0, 3), std::string("hi\0", 3));   // the clear homed the cursor
}

TEST_F(CallerOutputTest, LongLinesLoseTheirLineEndAtTheTextLimit)
{
    // Text and line end share 255 bytes: 254 characters leave room for the carriage return but not
    // the line feed, and 255 leave room for neither.
    DoorWriteLine(std::string(254, 'x'));
    EXPECT_EQ(sent(), std::string(254, 'x') + "\r");
    DoorWriteLine(std::string(255, 'y'));
    EXPECT_EQ(sent(), std::string(255, 'y'));
}

TEST_F(CallerOutputTest, LocalDisplayOffMovesTheCursorOnlyAndClearShowsTheNotice)
{
    DoorSession.LocalDisplayOff = true;
    dos::console::GotoXY(10, 3);
    DoorWrite("hello");
    EXPECT_EQ(sent(), "hello");
    // Five characters from column 10 put the cursor at 15, while the cells at 10 to 14 stay blank.
    // Rows count from 1 but substr offsets from 0, so offset 9 is column 10.
    EXPECT_EQ(dos::console::WhereX(), 15);
    EXPECT_EQ(ScreenRow(3).substr(9, 5), "     ");
    DoorClearScreen();
    EXPECT_EQ(sent(), "\x1b[2J");
    EXPECT_EQ(ScreenRow(10).substr(27, 24), "AN0THER CEWL TOVRAK T00L");
    EXPECT_EQ(ScreenRow(12).substr(25, 29), "Local screen mode turned off.");
    EXPECT_EQ(testing_support::CellAttr(1, 1), 0x17);
}

TEST_F(CallerOutputTest, CarrierLossEndsTheSessionAtTheNextSend)
{
    caller->hangUp();
    int code = testing_support::RunAsProgram([] {
        // The send that notices the lost carrier ends the program inside the loop; the bound of
        // 1000 keeps the test finite if none does.
        for (int i = 0; i < 1000; ++i)
            DoorWrite("still there?");
    });
    EXPECT_EQ(code, 0);
    bool shown = false;
    // The row of the message depends on how much text was written before the end, so rows 1 to 24
    // are searched. rfind with position 0 tests for a prefix.
    for (int row = 1; row <= 24; ++row)
        shown = shown || ScreenRow(row).rfind("Carrier Dropped, returning to BBS.", 0) == 0;
    EXPECT_TRUE(shown);
}

TEST_F(CallerOutputTest, CallerKeysArriveAndSwallowedBytesAreDropped)
{
    // The length 4 keeps the zero byte in the string. Bytes 1, 14 and 0 are swallowed, so the
    // first key returned is the 'k'.
    caller->type(std::string("\x01\x0e\0k", 4));
    EXPECT_EQ(DoorReadKey(), 'k');
    EXPECT_TRUE(LastKeyRemote);
    pc::PushText("s");
    caller->type("c");
    EXPECT_EQ(DoorReadKey(), 's');   // a local key wins over the caller's in the same round
}

TEST_F(CallerOutputTest, ChatColoursFollowWhoTypedAndEscIsEchoedBeforeTheWipe)
{
    sent();
    // The caller answers the banner; the sysop answers the caller's echo.
    caller->whileRunning([step = 0](CallerLine& line) mutable {
        // step makes sure that neither side types twice. The banner itself contains the letter a,
        // so step 1 waits for one that lies behind the banner's end before the sysop's keys are
        // queued.
        if (step == 0 && line.received().find("[ESC] to exit.") != std::string::npos) {
            line.type("a");
            step = 1;
        } else if (step == 1 && line.received().find("a") != std::string::npos &&
                   line.received().rfind('a') > line.received().find("[ESC] to exit.")) {
            pc::PushText("b\x1b");
            step = 2;
        }
    });
    pc::TypeExtendedWhenIdle(60);   // F2
    // The whole chat runs inside this one call, which returns 3 once Esc has closed it.
    EXPECT_EQ(DoorReadKey(), 3);
    std::string bytes = sent();
    std::size_t banner = bytes.find("\x1b[19;1f\x1b[30;43m The SYSOP wants to chat with you.       [ESC] to exit.\x1b[K");
    ASSERT_NE(banner, std::string::npos);
    std::size_t callerKey = bytes.find("\x1b[33ma");
    std::size_t sysopKey = bytes.find("\x1b[36mb");
    std::size_t esc = bytes.find("\x1b\x1b[0m");
    ASSERT_NE(callerKey, std::string::npos) << ::testing::PrintToString(bytes);
    ASSERT_NE(sysopKey, std::string::npos);
    ASSERT_NE(esc, std::string::npos);
    EXPECT_LT(callerKey, sysopKey);
    EXPECT_LT(sysopKey, esc);
    // The wipe is the last 60 bytes: six rows, 19 to 24, with 7 bytes to place the cursor and 3 to
    // clear the line.
    EXPECT_EQ(bytes.substr(bytes.size() - 6 * 10), [] {
        std::string wipe;
        for (int row = 19; row <= 24; ++row)
            wipe += "\x1b[" + std::to_string(row) + ";1f\x1b[K";
        return wipe;
    }());
}

TEST_F(CallerOutputTest, ChatWrapsWordsAtTheMarginOnBothScreens)
{
    // The wrap comes after 74 typed characters: 70 letters, the space and "wra". That is why three
    // erasures are expected before the line break and "wra" is sent again after it.
    std::string typed = std::string(70, 'w') + " wrapping\x1b";
    pc::TypeExtendedWhenIdle(60);
    pc::TypeWhenIdle(typed);
    EXPECT_EQ(DoorReadKey(), 3);
    std::string bytes = sent();
    // The word that crossed column 75 was erased back to the space and
    // written again on the next line.
    EXPECT_NE(bytes.find("\x08 \x08\x08 \x08\x08 \x08\r\nwra"), std::string::npos);
}

TEST_F(CallerOutputTest, FileDisplayStopPurgesAndSendsALineEnd)
{
    // Long enough that the display outlasts the line's idle read interval
    // many times over, however fast the machine: the key is seen mid-file.
    constexpr std::size_t FileSize = 256 * 1024;
    testing_support::ScratchDirectory directory;
    directory.write("BIG.ANS", std::string(FileSize, 'z'));
    // The stop key goes out once, as soon as the first byte of the file has arrived.
    caller->whileRunning([stopped = false](CallerLine& line) mutable {
        if (!stopped && line.received().size() > 0) {
            line.type("\x0b");
            stopped = true;
        }
    });
    DoorShowFile(directory.file("BIG.ANS"));
    std::string bytes = sent();
    // This must be fatal, because size() - 2 below would wrap round for a shorter string.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // Fewer bytes than the file holds shows that the display was cut short and did not run to its
    // end.
    EXPECT_LT(bytes.size(), FileSize);
}

TEST_F(CallerOutputTest, RipQueryRaisesTheLevelOnlyForARipAnswer)
{
    // The test clock makes the whole answer wait take no real time, and the
    // line looks for input again only after a tick of the real clock.
    caller->type("RIPSCRIP015400XY");
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_TRUE(DetectRip());
    EXPECT_EQ(sent(), "\x1b[0;30m\r\n\x1b[!\r\n");
    EXPECT_EQ(DoorReadKey(), 'Y');   // the 14 answer bytes and one more were taken

    caller->type("ANSI");
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_FALSE(DetectRip());
    EXPECT_FALSE(DetectRip());   // silence
}

} // namespace
