// The sysop's side of the real door: its local screen on the controlling
// terminal when standard output is redirected and never when standard input
// is (a door a BBS started), off for a remote caller on a terminal too small
// for it, no wait for a name nobody can type, the terminal's bell for the
// bells drawn, a repaint after the terminal was resized; and a caller on the
// door's own terminal whose hang-up (SIGHUP) is the carrier dropping.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>
#include <thread>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view F10 = "\x1b[21~";   // as an xterm sends it
constexpr std::string_view Farewell = "The SYSOP has terminated the game and is returning you to the BBS!";
constexpr std::string_view EnterAlternateScreen = "\x1b[?1049h";
constexpr std::string_view ClearScreen = "\x1b[H\x1b[2J";

TEST(SysopTerminalTest, RedirectedOutputLeavesTheScreenAndKeysOnTheControllingTerminal)
{
    DoorUnderTest door(Transport::Tcp);
    // As `kestriva ... | cat` or `> log` would start it: the keyboard is
    // still the terminal's.
    door.beforeExec([] {
        int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, STDOUT_FILENO);
    });
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
    ASSERT_TRUE(door.waitUntil([&] { return PlainText(door.sysop().received()).find(ScreenTitle) != std::string::npos; }))
        << "the local screen is not drawn on the terminal: " << Printable(door.sysop().received());
    EXPECT_NE(door.sysop().received().find(EnterAlternateScreen), std::string::npos);
    door.sysop().type(F10);
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code) << "the sysop's F10 was not taken";
    EXPECT_EQ(*code, 0);
    EXPECT_NE(door.caller().received().find(Farewell), std::string::npos);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

// A BBS starts its doors with standard input and output its own pipes or
// files: the terminal the BBS runs in is left alone, for every node.
TEST(SysopTerminalTest, ADoorWhoseInputIsNotATerminalNeverDrawsOnTheControllingTerminal)
{
    constexpr int Nodes = 2;
    std::vector<std::unique_ptr<DoorUnderTest>> doors;
    for (int node = 0; node < Nodes; ++node) {
        doors.push_back(std::make_unique<DoorUnderTest>(Transport::Tcp));
        doors.back()->beforeExec([] {
            int nothing = ::open("/dev/null", O_RDWR);
            ::dup2(nothing, STDIN_FILENO);
            ::dup2(nothing, STDOUT_FILENO);
        });
        ASSERT_TRUE(doors.back()->start(true));
    }
    for (auto& door : doors) {
        ASSERT_TRUE(door->waitForCaller(Prompt)) << Printable(door->caller().received());
        door->caller().type(" ");
        ASSERT_TRUE(door->waitForCallerText("Evil"));
        ASSERT_TRUE(door->waitForCaller(Prompt, door->caller().received().rfind("\x1b[2J")));
        door->caller().type("q");
        std::optional<int> code = door->waitExit();
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0);
        EXPECT_EQ(door->sysop().received().find(EnterAlternateScreen), std::string::npos)
            << "the door drew on the BBS's terminal: " << Printable(door->sysop().received());
        EXPECT_EQ(PlainText(door->sysop().received()).find(ScreenTitle), std::string::npos);
        EXPECT_TRUE(SameTerminalModes(door->sysopPty()->modes(), door->sysopModesAtStart()));
    }
}

void resizeOwnTerminal(unsigned short columns, unsigned short rows)
{
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ::ioctl(STDIN_FILENO, TIOCSWINSZ, &size);
}

// The usual default size of a terminal, one row short.
TEST(SysopTerminalTest, ATooSmallTerminalTurnsTheLocalScreenOffAndTheRemoteCallerIsServed)
{
    DoorUnderTest door(Transport::Tcp);
    door.beforeExec([] { resizeOwnTerminal(80, 24); });
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received()) << Printable(door.sysop().received());
    door.caller().type(" ");
    ASSERT_TRUE(door.waitForCallerText("Evil"));
    ASSERT_TRUE(door.waitForCaller(Prompt, door.caller().received().rfind("\x1b[2J")));
    door.caller().type("q");
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    std::string shown = door.sysop().received();
    EXPECT_NE(shown.find("The local screen needs a terminal of at least 80x25; this one is 80x24. "
                         "The local screen is off for this session."),
              std::string::npos)
        << Printable(shown);
    EXPECT_EQ(shown.find(EnterAlternateScreen), std::string::npos) << Printable(shown);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

TEST(SysopTerminalTest, ATooSmallTerminalStillRefusesALocalLogon)
{
    PeerSetup setup = StandardSetup();
    setup.controlFile = "BBSTYPE LOCAL\r\n";
    DoorUnderTest door(Transport::Tcp, setup);
    door.beforeExec([] { resizeOwnTerminal(80, 24); });
    door.launch(true);
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code) << "the local logon was not refused";
    EXPECT_EQ(*code, 1);
    std::string shown = door.sysop().received();
    EXPECT_NE(shown.find("The local screen needs a terminal of at least 80x25; this one is 80x24."), std::string::npos)
        << Printable(shown);
    EXPECT_EQ(shown.find(EnterAlternateScreen), std::string::npos) << Printable(shown);
}

TEST(SysopTerminalTest, ALocalLogonWithNoTerminalAtAllEndsAtOnceSayingWhy)
{
    PeerSetup setup = StandardSetup();
    setup.controlFile = "BBSTYPE LOCAL\r\n";
    DoorUnderTest door(Transport::Tcp, setup);
    door.beforeExec([] { ::setsid(); });   // no controlling terminal either
    door.launch();
    std::optional<int> code = door.waitExit(DefaultWaitMs);
    ASSERT_TRUE(code) << "the door waits for a name nobody can type";
    EXPECT_NE(*code, 0);
    EXPECT_NE(door.doorOutput().find("there is none: no terminal"), std::string::npos) << Printable(door.doorOutput());
}

std::size_t bellsIn(std::string_view bytes) { return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\a')); }

TEST(SysopTerminalTest, BellsDrawnOnTheLocalScreenRingTheTerminalAFewTimesASecondAtMost)
{
    PeerSetup setup = StandardSetup();
    setup.screen = "LAST CALLERS\r\n" + std::string(500, '\a') + "\r\n";
    DoorUnderTest door(Transport::Tcp, setup);
    auto started = Clock::now();
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
    door.readUntilQuiet(300, 2000);
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::size_t bells = bellsIn(door.sysop().received());
    EXPECT_GE(bells, 1u) << "the terminal's bell never rang";
    EXPECT_LE(bells, static_cast<std::size_t>(seconds * 4) + 1) << "in " << seconds << " s";
}

TEST(SysopTerminalTest, AFatalDropFileErrorRingsTheBell)
{
    DoorUnderTest door(Transport::Tcp);
    std::filesystem::remove(door.installation().root() / "DOOR.SYS");
    door.launch(true);
    ASSERT_TRUE(door.waitExit(DefaultWaitMs));
    EXPECT_GE(bellsIn(door.sysop().received()), 1u) << Printable(door.sysop().received());
}

void resize(int terminal, unsigned short columns, unsigned short rows)
{
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
}

TEST(SysopTerminalTest, AResizedTerminalIsRepaintedWhole)
{
    DoorUnderTest door(Transport::Tcp);
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt));
    ASSERT_TRUE(door.waitUntil([&] { return PlainText(door.sysop().received()).find(ScreenTitle) != std::string::npos; }));
    door.readUntilQuiet(300, 2000);
    int terminal = door.sysopPty()->slave();
    resize(terminal, 60, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::size_t mark = door.sysop().received().size();
    resize(terminal, 100, 30);
    // Nothing on the screen changes: only the resize asks for the repaint.
    ASSERT_TRUE(door.waitUntil([&] {
        std::string_view after = std::string_view(door.sysop().received()).substr(mark);
        std::size_t cleared = after.find(ClearScreen);
        return cleared != std::string_view::npos &&
               PlainText(after.substr(cleared)).find(ScreenTitle) != std::string::npos;
    })) << Printable(door.sysop().received().substr(mark));
    door.caller().hangUp();
    ASSERT_TRUE(door.waitExit(PromptExitMs));
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

// The caller is the door's controlling terminal (a BBS running a native
// door on its caller's pty): a hang-up there comes as SIGHUP.
struct HangUpCase {
    const char* name;
    bool closeTheLine;   // the caller's side goes; else only the signal comes
};

class CallerTerminalHangUpTest : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(CallerTerminalHangUpTest, SighupIsTheCarrierDropping)
{
    DoorUnderTest door(Transport::StdioTerminal);
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
    if (GetParam().closeTheLine)
        door.caller().hangUp();
    else
        ::kill(door.pid(), SIGHUP);
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code) << "the door still runs after its caller hung up";
    EXPECT_EQ(*code, 0);
    EXPECT_NE(door.doorOutput().find(CarrierDropped), std::string::npos) << Printable(door.doorOutput());
}

INSTANTIATE_TEST_SUITE_P(Ways, CallerTerminalHangUpTest,
                         ::testing::Values(HangUpCase{"TheCallersSideCloses", true}, HangUpCase{"OnlyTheSignal", false}),
                         [](const ::testing::TestParamInfo<HangUpCase>& info) { return std::string(info.param.name); });

} // namespace
