// The caller's time limit and the inactivity limit at the door's own waits:
// the pulsing prompt at a full page and at the end of the list, and the
// closing text's sweep. The door runs whole on the test clock, which the
// prompt's pauses move on, with a caller who stays silent (or types once)
// on COM1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include "machine/Clock.h"
#include "tests/support/CallerStream.h"
#include "tests/support/InProcessDoor.h"

using testing_support::CallerLine;

namespace {

constexpr uint64_t MsPerMinute = 60000;

// The test clock makes the door's pauses take no real time, and the line
// looks for input again only after a tick of the real clock: a key typed
// from the script reaches the door once that tick has passed.
void letTheLineSeeTheKey() { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }

// RemoteCallerSetup's DOOR.SYS with another number of minutes on line 19.
std::string doorSysWithMinutes(int minutes)
{
    std::string doorSys = testing_support::RemoteCallerDoorSys;
    std::size_t line19 = doorSys.find("\r\n30\r\nGR");
    return doorSys.replace(line19 + 2, 2, std::to_string(minutes));
}

struct LimitCase {
    const char* what;
    int minutesLeft;
    const char* controlFile;
    bool onePage;               // the list ends on the first page: the closing prompt
    uint64_t endsAfterMs;       // at the earliest, on the test clock
    const char* callerLastSees;   // "" for the time limit's bare line end
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }

class WaitLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(WaitLimitsTest, ASilentCallerIsHandedBackAtThePrompt)
{
    const LimitCase& c = GetParam();
    testing_support::DoorSetup setup = testing_support::StandardSetup();
    setup.controlFile = c.controlFile;
    setup.doorSys = doorSysWithMinutes(c.minutesLeft);
    if (c.onePage)
        setup.config.LastRow = 20;
    testing_support::InProcessDoor door(setup);
    const uint64_t startMs = pc::MonotonicMs();
    // A silent caller who still reads what comes: the line never fills.
    door.caller().whileRunning([](CallerLine& line) { line.received(); });

    EXPECT_EQ(door.run(), 0);
    door.caller().hangUp();
    const std::string& received = door.caller().received();
    EXPECT_NE(received.find("MORE"), std::string::npos) << "the prompt was never shown";
    const std::string seen = peers::PlainText(received);
    if (c.onePage)
        EXPECT_NE(seen.find("Evil"), std::string::npos) << "the list was not drawn whole";
    else
        EXPECT_EQ(seen.find("Evil"), std::string::npos) << "the door went on to the next page without a key";
    const uint64_t waitedMs = pc::MonotonicMs() - startMs;
    EXPECT_GE(waitedMs, c.endsAfterMs);
    EXPECT_LT(waitedMs, c.endsAfterMs + MsPerMinute) << "the limit was not kept at the prompt";
    const std::string ending = std::string(c.callerLastSees) + "\r\n";
    EXPECT_EQ(received.substr(received.size() - ending.size()), ending);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WaitLimitsTest,
    ::testing::Values(
        LimitCase{"OneMinuteLeftAtThePagePrompt", 1, "BBSTYPE DOORSYS\r\n", false, MsPerMinute - 1000, ""},
        LimitCase{"OneMinuteLeftAtTheClosingPrompt", 1, "BBSTYPE DOORSYS\r\n", true, MsPerMinute - 1000, ""},
        LimitCase{"NoMinutesLeftEndsAtTheFirstRound", 0, "BBSTYPE DOORSYS\r\n", false, 0, ""},
        LimitCase{"InactivityAtThePagePrompt", 30, "BBSTYPE DOORSYS\r\nINACTIVITY 2\r\n", false, 2 * MsPerMinute,
                  "No key for 2 minutes: returning you to the BBS."},
        LimitCase{"InactivityAtTheClosingPromptStatusOff", 30, "BBSTYPE DOORSYS\r\nSTATUS OFF\r\nINACTIVITY 1\r\n",
                  true, MsPerMinute, "No key for 1 minute: returning you to the BBS."}),
    [](const auto& info) { return std::string(info.param.what); });

// A key starts the count afresh: the caller who answers the first prompt
// after 50 seconds is handed back a minute after that key, on page two.
TEST(InactivityTest, EveryKeyStartsTheCountAfresh)
{
    testing_support::DoorSetup setup = testing_support::StandardSetup();
    setup.controlFile = "BBSTYPE DOORSYS\r\nINACTIVITY 1\r\n";
    testing_support::InProcessDoor door(setup);
    const uint64_t startMs = pc::MonotonicMs();
    uint64_t keyAtMs = 0;
    door.caller().whileRunning([&](CallerLine& line) {
        const std::string& received = line.received();   // read on: the line never fills
        if (keyAtMs == 0 && received.find("MORE") != std::string::npos && pc::MonotonicMs() - startMs >= 50000) {
            line.type(" ");
            keyAtMs = pc::MonotonicMs();
            letTheLineSeeTheKey();
        }
    });

    EXPECT_EQ(door.run(), 0);
    door.caller().hangUp();
    ASSERT_NE(keyAtMs, 0u) << "the door ended before the caller's key";
    const std::string& received = door.caller().received();
    EXPECT_NE(peers::PlainText(received).find("Evil"), std::string::npos) << "the key did not turn the page";
    EXPECT_NE(received.find("No key for 1 minute: returning you to the BBS.\r\n"), std::string::npos);
    EXPECT_GE(pc::MonotonicMs() - keyAtMs, MsPerMinute);
    EXPECT_LT(pc::MonotonicMs() - keyAtMs, 2 * MsPerMinute);
}

// The closing text's sweep is a wait as well: a caller who presses the last
// key just before his time is up is handed back during the sweep, which
// does not run on to its last character.
TEST(ClosingTextTimeLimitTest, TheSweepStopsWhenTheCallersTimeIsUp)
{
    testing_support::DoorSetup setup = testing_support::StandardSetup();
    setup.config.LastRow = 20;
    setup.config.ReturnText.assign("RETURNING YOU TO THE BBS NOW");   // 29 steps of 130 ms
    setup.doorSys = doorSysWithMinutes(1);
    testing_support::InProcessDoor door(setup);
    const uint64_t startMs = pc::MonotonicMs();
    bool typed = false;
    door.caller().whileRunning([&](CallerLine& line) {
        const std::string& received = line.received();
        if (!typed && received.find("MORE") != std::string::npos && pc::MonotonicMs() - startMs >= 58500) {
            line.type(" ");
            typed = true;
            letTheLineSeeTheKey();
        }
    });

    EXPECT_EQ(door.run(), 0);
    door.caller().hangUp();
    ASSERT_TRUE(typed) << "the door ended before the caller's key";
    const std::string& received = door.caller().received();
    EXPECT_NE(received.find("\x1b[23;41f"), std::string::npos) << "the sweep never began";
    EXPECT_EQ(received.find("\x1b[23;68f"), std::string::npos) << "the sweep ran on past the caller's time";
    EXPECT_EQ(received.substr(received.size() - 2), "\r\n");
}

// Ctrl-S pauses the sysop's screen until the next key: a wait with no
// prompt before it. A caller who pauses it and types nothing more is handed
// back when his minute is up, as at every other wait.
TEST(PausedScreenTimeLimitTest, ACallerWhoPausesTheScreenIsHandedBackWhenHisTimeIsUp)
{
    testing_support::DoorSetup setup = testing_support::StandardSetup();
    std::string art;
    for (int line = 0; line < 60; ++line)
        art += "\x1b[" + std::to_string(2 + line % 20) + ";1H" + std::string(70, '\xB1');
    setup.screen = "\x1b[2J\x1b[1;1HLAST CALLERS" + art + "END OF ART\x1a";
    setup.doorSys = doorSysWithMinutes(1);
    testing_support::InProcessDoor door(setup);
    const uint64_t startMs = pc::MonotonicMs();
    bool paused = false;
    bool hungUp = false;
    door.caller().whileRunning([&](CallerLine& line) {
        const std::string& received = line.received();
        if (!paused && received.find("LAST CALLERS") != std::string::npos) {
            line.type("\x13");   // Ctrl-S
            paused = true;
            letTheLineSeeTheKey();
            return;
        }
        if (!paused || hungUp)
            return;
        // The pause takes no time of the test clock: the caller's time goes
        // by here, and a door that never ends the wait meets a hang-up.
        if (pc::MonotonicMs() - startMs > 3 * MsPerMinute) {
            line.hangUp();
            hungUp = true;
        } else {
            pc::AdvanceClock(20);
        }
    });

    EXPECT_EQ(door.run(), 0);
    door.caller().hangUp();
    ASSERT_TRUE(paused) << "the screen was never drawn";
    EXPECT_FALSE(hungUp) << "the paused screen waited past the caller's time";
    const std::string& received = door.caller().received();
    EXPECT_EQ(received.find("END OF ART"), std::string::npos) << "the pause did not hold the screen";
    EXPECT_EQ(received.find("MORE"), std::string::npos);
    EXPECT_GE(pc::MonotonicMs() - startMs, MsPerMinute - 1000);
    EXPECT_LT(pc::MonotonicMs() - startMs, MsPerMinute + 30000) << "the limit was not kept at the pause";
    EXPECT_EQ(received.substr(received.size() - 2), "\r\n");
}

} // namespace
