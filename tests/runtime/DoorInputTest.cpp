/*
 * Runs the door from the local keyboard alone and checks the status line on row 25, the time limit
 * and the sysop's function keys. Keys are queued first; DoorReadKey then works through them,
 * acting on function keys itself, until it has a key to return or the session ends, which
 * RunAsProgram turns into an exit code. The time left comes from MinutesLeft, StartTime,
 * TimeAdjust and the test clock, which the tests move by hand.
 */
#include <gtest/gtest.h>

#include "machine/Clock.h"
#include "dos/Console.h"
#include "machine/Keyboard.h"
#include "runtime/DoorInput.h"
#include "runtime/DoorOutput.h"
#include "runtime/DoorSession.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

using testing_support::CellAttr;
using testing_support::ScreenRow;

namespace {

class DoorInputTest : public ::testing::Test {
protected:
    void SetUp() override { startSession({10, 0, 0, 0}); }

    // Can be called again in a test to begin at another time of day. StartTime is set to the time
    // the clock was booted with, so the elapsed time begins at zero with 10 minutes left.
    void startSession(pc::TimeOfDay start)
    {
        testing_support::BootTestDoor(testing_support::TestDate, start);
        DoorSession.LocalMode = true;
        DoorSession.UserFirstName = "ALICE";
        DoorSession.UserLastName = "SMITH";
        DoorSession.MinutesLeft = 10;
        StartTime = {start.hour, start.minute, start.second};
        dos::console::Window(1, 1, 80, 24);
    }

    // Columns 74 to 80. The trailing blanks are part of the comparison, so a digit left over when
    // "10:00" becomes "9:59" would be caught.
    std::string timeShown() { return ScreenRow(25).substr(73, 7); }
};

TEST_F(DoorInputTest, StatusLineShowsCallerBannerAndTimeLeftInStatusColours)
{
    dos::console::GotoXY(5, 7);
    UpdateStatusLine();
    EXPECT_EQ(ScreenRow(25).substr(0, 12), "ALICE SMITH ");
    EXPECT_EQ(ScreenRow(25).substr(23, 33), "AN0THER CEWL TOVRAK T00L - Node 1");
    EXPECT_EQ(timeShown(), "10:00  ");
    EXPECT_EQ(CellAttr(1, 25), 0x17);
    EXPECT_EQ(dos::console::WhereX(), 5);   // the cursor and the window are given back
    EXPECT_EQ(dos::console::WhereY(), 7);
    // Row 25 lies outside this window, so drawing the status line must not leave the window
    // changed.
    EXPECT_EQ(dos::console::CurrentWindow().bottom, 24);

    pc::AdvanceClock(1000);
    UpdateStatusLine();
    EXPECT_EQ(timeShown(), "9:59   ");
    // Together with the second above, 51 seconds have passed: 10:00 less 0:51 is 9:09.
    pc::AdvanceClock(50 * 1000);
    UpdateStatusLine();
    EXPECT_EQ(timeShown(), "9:09   ");
}

TEST_F(DoorInputTest, SessionCrossingMidnightKeepsCounting)
{
    startSession({23, 59, 0, 0});
    // The clock now reads 00:01:30, earlier than the start, yet 2 minutes 30 seconds must come
    // out. DoorTimeLeft takes off whole minutes, so 10 - 2 gives 8.
    pc::AdvanceClock(150 * 1000);
    Elapsed elapsed = ElapsedTime();
    EXPECT_EQ(elapsed.hours, 0);
    EXPECT_EQ(elapsed.minutes, 2);
    EXPECT_EQ(elapsed.seconds, 30);
    EXPECT_EQ(DoorTimeLeft(), 8);
}

TEST_F(DoorInputTest, SwallowedKeysAndSysopTimeKeys)
{
    // Bytes 1 and 14, the Up key and F3 bring nothing back to the caller of DoorReadKey. F7 twice
    // and F8 once add 5 + 5 - 5 = 5 minutes, so 15 are left of 10.
    pc::PushText("\x01\x0e");
    pc::PushExtendedKey(pc::scan::Up);
    pc::PushExtendedKey(pc::scan::F7);
    pc::PushExtendedKey(pc::scan::F7);
    pc::PushExtendedKey(pc::scan::F8);
    pc::PushExtendedKey(pc::scan::F3);
    pc::PushText("k");
    EXPECT_EQ(DoorReadKey(), 'k');
    EXPECT_EQ(TimeAdjust, 5);
    EXPECT_EQ(DoorTimeLeft(), 15);
}

TEST_F(DoorInputTest, TimeUsedUpEndsTheSessionAtTheNextKeyWait)
{
    // The session ends even though a key is already waiting.
    DoorSession.MinutesLeft = 0;
    pc::PushText("k");
    EXPECT_EQ(testing_support::RunAsProgram([] { DoorReadKey(); }), 0);

    startSession({10, 0, 0, 0});
    DoorSession.MinutesLeft = 6;
    pc::PushExtendedKey(pc::scan::F8);
    pc::PushExtendedKey(pc::scan::F8);   // down to -4: ended at the next refresh
    EXPECT_EQ(testing_support::RunAsProgram([] { DoorReadKey(); }), 0);
    // Both presses were counted before the end: the first still left 1 minute.
    EXPECT_EQ(TimeAdjust, -10);
}

TEST_F(DoorInputTest, WithoutStatusLineThereIsNoTimeLimit)
{
    DoorSession.StatusLineOn = false;
    // The same 0 minutes end the session when the status line is on.
    DoorSession.MinutesLeft = 0;
    pc::PushText("k");
    EXPECT_EQ(DoorReadKey(), 'k');
    EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
}

TEST_F(DoorInputTest, F1TogglesTheHelpTextAndTheTimeKeepsRefreshing)
{
    UpdateStatusLine();
    ToggleStatusHelp();
    // 0xB3 is the vertical line of code page 437, compared as the raw byte.
    EXPECT_EQ(ScreenRow(25).substr(0, 61),
              " F1=Help Toggle \xB3 F2=Chat \xB3 F7=+5Min \xB3 F8=-5Min \xB3 F10=Eject \xB3");
    EXPECT_TRUE(HelpShown);
    // An update while help is shown refreshes the time but leaves the help text. The caller's name
    // comes back with the first update after the second toggle.
    UpdateStatusLine();
    EXPECT_EQ(ScreenRow(25).substr(0, 5), " F1=H");
    EXPECT_EQ(timeShown(), "10:00  ");
    ToggleStatusHelp();
    EXPECT_FALSE(HelpShown);
    UpdateStatusLine();
    EXPECT_EQ(ScreenRow(25).substr(0, 6), "ALICE ");
}

TEST_F(DoorInputTest, F10EjectsTheCallerWithTheFarewell)
{
    pc::PushExtendedKey(pc::scan::F10);
    EXPECT_EQ(testing_support::RunAsProgram([] { DoorReadKey(); }), 0);
    bool found = false;
    for (int row = 1; row <= 24; ++row)
        found = found || ScreenRow(row).rfind("The SYSOP has terminated the game and is returning you to the BBS!", 0) == 0;
    EXPECT_TRUE(found);
}

TEST_F(DoorInputTest, ChatAtTheLocalKeyboardReturnsCtrlCAndWipesItsRows)
{
    dos::console::GotoXY(1, 19);
    dos::console::Write("drawn by the door");
    pc::PushExtendedKey(pc::scan::F2);
    // Esc must be in the queue behind the text, as it is what ends the chat and lets DoorReadKey
    // return.
    pc::PushText("hi there\x1b");
    EXPECT_EQ(DoorReadKey(), 3);
    // What the door had drawn on these rows is wiped, not restored, so the door has to draw it
    // again.
    for (int row = 19; row <= 24; ++row)
        EXPECT_EQ(ScreenRow(row), std::string(80, ' ')) << row;
    EXPECT_EQ(dos::console::WhereY(), 24);
    EXPECT_EQ(CurrentForeground, 7);
    EXPECT_EQ(CurrentBackground, 0);
}

} // namespace
