// Every way a session can end, forced on the real door with its local
// screen on a terminal of its own and a caller on TCP: signals, the sysop's
// F10, the caller's time used up, files that vanish or cannot be read, and a
// caller who stops reading and then goes away. Each ends as it should, with
// the caller's line closed, no process left and the terminal given back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

constexpr std::string_view F10 = "\x1b[21~";   // as an xterm sends it

// The caller's line is closed once the door is gone.
bool callerLineClosed(DoorUnderTest& door)
{
    return door.waitUntil([&] { return door.caller().endSeen(); }, PromptExitMs);
}

class SignalEndTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalEndTest, ASignalAtThePromptEndsTheSessionThroughItsExitHandling)
{
    const int signal = GetParam();
    DoorUnderTest door(Transport::Tcp);
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
    ::kill(door.pid(), signal);
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code) << "the door still runs after signal " << signal;
    EXPECT_EQ(*code, 128 + signal);
    EXPECT_TRUE(callerLineClosed(door));
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, SignalEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST(SessionEndTest, SysopF10SendsTheFarewellAndEnds)
{
    DoorUnderTest door(Transport::Tcp);
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt));
    door.sysop().type(F10);
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_NE(door.caller().received().find("The SYSOP has terminated the game and is returning you to the BBS!"),
              std::string::npos);
    EXPECT_TRUE(callerLineClosed(door));
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

TEST(SessionEndTest, CallerWithoutTimeLeftIsEndedAtTheFirstKeyWait)
{
    PeerSetup setup = StandardSetup();
    std::string doorSys = setup.doorSys;
    doorSys.replace(doorSys.find("\r\n30\r\n"), 6, "\r\n0\r\n");
    setup.doorSys = doorSys;
    DoorUnderTest door(Transport::Tcp, setup);
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt));
    std::size_t before = door.caller().received().size();
    door.caller().type(" ");
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(callerLineClosed(door));
    // The page break's clear never came: the key wait ended the session
    // with a line end first.
    std::string after = door.caller().received().substr(before);
    EXPECT_NE(after.find("\r\n"), std::string::npos) << Printable(after);
    EXPECT_EQ(after.find("\x1b[2J"), std::string::npos) << Printable(after);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

struct FileFault {
    const char* name;
    const char* file;        // relative to the installation
    bool replaceByDirectory; // unreadable: a directory where the file should be
    const char* message;     // what the sysop is told
};

class FileFaultTest : public ::testing::TestWithParam<FileFault> {};

TEST_P(FileFaultTest, AMissingOrUnreadableFileEndsWithItsMessage)
{
    const FileFault& fault = GetParam();
    DoorUnderTest door(Transport::Tcp);
    std::filesystem::path path = door.installation().root() / fault.file;
    std::filesystem::remove(path);
    if (fault.replaceByDirectory)
        std::filesystem::create_directory(path);
    door.launch(true);
    std::optional<int> code = door.waitExit(DefaultWaitMs);
    ASSERT_TRUE(code) << "the door did not end";
    EXPECT_EQ(*code, 0);
    EXPECT_NE(door.doorOutput().find(fault.message), std::string::npos) << Printable(door.doorOutput());
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileFaultTest,
    ::testing::Values(FileFault{"ControlFileMissing", "KESTRIVA.CTL", false, ", is missing!"},
                      FileFault{"ControlFileUnreadable", "KESTRIVA.CTL", true, ", is missing!"},
                      FileFault{"DropFileMissing", "DOOR.SYS", false, "ERROR: Cannot load DOOR.SYS"},
                      FileFault{"DropFileUnreadable", "DOOR.SYS", true, "ERROR: Cannot load DOOR.SYS"}),
    [](const ::testing::TestParamInfo<FileFault>& info) { return std::string(info.param.name); });

TEST(SessionEndTest, CallerWhoStopsReadingThenGoesAwayEndsTheDoor)
{
    PeerSetup setup = StandardSetup();
    setup.screen = LargeScreen(4 * 1024 * 1024);
    DoorUnderTest door(Transport::Tcp, setup);
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(ScreenTitle));
    // The caller reads nothing for a while: the door waits on the full line
    // and is still there, not ended and not lost in an error.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int status = 0;
    EXPECT_EQ(::waitpid(door.pid(), &status, WNOHANG), 0) << "the door ended while the line was full";
    door.caller().hangUp();
    // The door's character output does not test the carrier: the rest of the
    // screen is still drawn on the local screen before the next key wait
    // notices the hang-up, which takes many seconds in a sanitizer build.
    constexpr int RestOfScreenDrawnMs = 60000;
    std::optional<int> code = door.waitExit(RestOfScreenDrawnMs);
    ASSERT_TRUE(code) << "the door still runs after the caller went away";
    EXPECT_EQ(*code, 0);
    EXPECT_NE(door.doorOutput().find(CarrierDropped), std::string::npos);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

} // namespace
