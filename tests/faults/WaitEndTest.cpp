// Waits that must end: the real door waiting for a caller on a `listen:`
// line, a door whose COM1 is set to the wrong IRQ (its transmitter
// interrupt never comes), and a door whose caller stopped reading. A
// signal or the caller's hang-up ends each within a few seconds, through
// the usual exit handling, with the sysop's terminal given back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view F10 = "\x1b[21~";   // as an xterm sends it
constexpr std::string_view WaitingNotice = "Waiting for a caller on 127.0.0.1:";
// The door gives up its caller on its own only after a minute: anything
// well below that is "at once" on a loaded machine.
constexpr int EndsSoonMs = 10000;

// The door listens and nobody dials in; the sysop's terminal tells what it
// waits for.
void startWaitingForACaller(DoorUnderTest& door)
{
    door.launch(true);
    ASSERT_TRUE(door.waitUntil([&] { return door.sysop().received().find(WaitingNotice) != std::string::npos; }))
        << Printable(door.sysop().received());
}

class ListenWaitSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(ListenWaitSignalTest, ASignalEndsTheWaitForACallerAtOnce)
{
    const int signal = GetParam();
    DoorUnderTest door(Transport::Listen);
    startWaitingForACaller(door);
    ::kill(door.pid(), signal);
    std::optional<int> code = door.waitExit(EndsSoonMs);
    ASSERT_TRUE(code) << "the door still waits for its caller after signal " << signal;
    EXPECT_EQ(*code, 128 + signal);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, ListenWaitSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST(ListenWaitTest, TheSysopSeesWhatIsAwaitedAndF10GivesUpTheWait)
{
    DoorUnderTest door(Transport::Listen);
    startWaitingForACaller(door);
    std::string shown = PlainText(door.sysop().received());
    std::size_t notice = shown.find(WaitingNotice);
    ASSERT_NE(notice, std::string::npos);
    EXPECT_NE(shown.find(" ...", notice), std::string::npos) << shown.substr(notice, 60);
    door.sysop().type(F10);
    std::optional<int> code = door.waitExit(EndsSoonMs);
    ASSERT_TRUE(code) << "F10 did not end the wait for a caller";
    // Without a caller the line never had carrier: the end of any session
    // whose caller is gone.
    EXPECT_EQ(*code, 0);
    EXPECT_NE(door.doorOutput().find(CarrierDropped), std::string::npos) << Printable(door.doorOutput());
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

TEST(ListenWaitTest, KeysTypedWhileWaitingAreNotLeftInTheTerminal)
{
    DoorUnderTest door(Transport::Listen);
    startWaitingForACaller(door);
    door.sysop().type("dir\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(door.pid(), SIGTERM);
    ASSERT_TRUE(door.waitExit(EndsSoonMs));
    int unread = -1;
    ASSERT_EQ(::ioctl(door.sysopPty()->slave(), FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0) << "the sysop's keys would reach the shell";
}

// COM1 is really on IRQ 4; the control file says 5. The driver's
// transmitter interrupt never comes, so nothing the door writes leaves the
// machine.
PeerSetup wrongIrqSetup()
{
    PeerSetup setup = StandardSetup();
    setup.controlFile = "BBSTYPE DOORSYS\r\nSTATUS ON\r\nPORT1 3F8 5\r\n";
    return setup;
}

TEST(WrongIrqTest, TheCallersHangUpEndsTheDoor)
{
    DoorUnderTest door(Transport::Tcp, wrongIrqSetup());
    ASSERT_TRUE(door.start(true));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    door.caller().hangUp();
    std::optional<int> code = door.waitExit(EndsSoonMs);
    ASSERT_TRUE(code) << "the door still runs after its caller hung up";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

TEST(WrongIrqTest, SigtermEndsTheDoor)
{
    DoorUnderTest door(Transport::Tcp, wrongIrqSetup());
    ASSERT_TRUE(door.start(true));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(door.pid(), SIGTERM);
    std::optional<int> code = door.waitExit(EndsSoonMs);
    ASSERT_TRUE(code) << "the door still runs after SIGTERM";
    EXPECT_EQ(*code, 128 + SIGTERM);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

// A caller on a pty who stopped reading in the middle of a long screen:
// what the door still holds for the line is given up within the bound of
// the end, once, not once per buffer, whichever driver flushes it and
// whatever line wraps the pty.
struct DriverCase {
    const char* name;
    const char* keyword;   // the control file's driver line
    const char* environment;
    const char* value;
};

class StalledCallerTest : public ::testing::TestWithParam<DriverCase> {};

TEST_P(StalledCallerTest, SigtermEndsTheDoorWithinTheBoundOfTheEnd)
{
    PeerSetup setup = StandardSetup();
    setup.screen = LargeScreen(1024 * 1024);
    setup.controlFile = std::string("BBSTYPE DOORSYS\r\nSTATUS ON\r\n") + GetParam().keyword;
    DoorUnderTest door(Transport::Pty, setup);
    if (*GetParam().environment)
        door.setEnvironment(GetParam().environment, GetParam().value);
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(ScreenTitle));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    auto signalled = Clock::now();
    ::kill(door.pid(), SIGTERM);
    // Read nothing meanwhile: only wait for the door to go.
    int status = 0;
    bool ended = false;
    while (!(ended = ::waitpid(door.pid(), &status, WNOHANG) == door.pid()) &&
           Clock::now() - signalled < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled).count();
    ASSERT_TRUE(ended) << "the door did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    // The end is bounded at 5 s; one wait of that length per buffer (the
    // driver's, then the line's) would take 10 s or more.
    EXPECT_LT(took, 8000) << "the end took " << took << " ms";
}

INSTANTIATE_TEST_SUITE_P(Drivers, StalledCallerTest,
                         ::testing::Values(DriverCase{"Internal", "", "", ""},
                                           DriverCase{"Fossil", "FOSSIL\r\n", "", ""},
                                           DriverCase{"DigiBoard", "DIGI\r\n", "KESTRIVA_DIGI", "present"},
                                           DriverCase{"Utf8Line", "", "KESTRIVA_COM1_UTF8", "1"}),
                         [](const ::testing::TestParamInfo<DriverCase>& info) { return std::string(info.param.name); });

} // namespace
