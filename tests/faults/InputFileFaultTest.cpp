// The door's input files where a careless sysop or a broken BBS leaves
// something that is not a plain file: a FIFO nobody writes, /dev/zero, a
// last-callers file of millions of records. Opening never blocks, a drop
// file or control file that is not a regular file is one that cannot be
// read, and a signal ends even the longest read.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

enum class Replacement { Fifo, DevZero };

struct InputFault {
    const char* name;
    const char* file;          // relative to the installation
    Replacement replacement;
    const char* message;       // what the sysop is told; null: the session runs
};

void replaceFile(const std::filesystem::path& path, Replacement replacement)
{
    std::filesystem::remove(path);
    if (replacement == Replacement::Fifo)
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    else
        std::filesystem::create_symlink("/dev/zero", path);
}

class InputFileFaultTest : public ::testing::TestWithParam<InputFault> {};

TEST_P(InputFileFaultTest, TheDoorNeitherBlocksNorSpins)
{
    const InputFault& fault = GetParam();
    DoorUnderTest door(Transport::Tcp);
    replaceFile(door.installation().root() / fault.file, fault.replacement);
    if (!fault.message) {
        // The file reads as empty: the session goes on to the prompt.
        ASSERT_TRUE(door.start(true));
        ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
        door.caller().hangUp();
        std::optional<int> code = door.waitExit(DefaultWaitMs);
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0);
        return;
    }
    door.launch(true);
    std::optional<int> code = door.waitExit(DefaultWaitMs);
    ASSERT_TRUE(code) << "the door did not end";
    EXPECT_EQ(*code, 0);
    EXPECT_NE(door.doorOutput().find(fault.message), std::string::npos) << Printable(door.doorOutput());
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, InputFileFaultTest,
    ::testing::Values(InputFault{"ScreenFifo", "SCREEN.ANS", Replacement::Fifo, nullptr},
                      InputFault{"LastCallersFifo", "RA/LASTCALL.BBS", Replacement::Fifo, nullptr},
                      InputFault{"DropFileFifo", "DOOR.SYS", Replacement::Fifo, "ERROR: Cannot load DOOR.SYS"},
                      InputFault{"DropFileZero", "DOOR.SYS", Replacement::DevZero, "ERROR: Cannot load DOOR.SYS"},
                      InputFault{"ControlFileFifo", "KESTRIVA.CTL", Replacement::Fifo, ", is missing!"},
                      InputFault{"ControlFileZero", "KESTRIVA.CTL", Replacement::DevZero, ", is missing!"}),
    [](const ::testing::TestParamInfo<InputFault>& info) { return std::string(info.param.name); });

// Forty million records none of which is listed (local calls hidden, every
// record a local one): the scan draws nothing and reaches no port for a
// long time, and SIGTERM still ends it at once.
TEST(LongReadTest, SigtermEndsAScanOfMillionsOfUnlistedRecords)
{
    constexpr uint64_t Records = 40'000'000;
    constexpr uint64_t RecordSize = 118;
    PeerSetup setup = StandardSetup();
    setup.config.LocalCalls.assign("HiDE THEM");
    setup.callers.clear();
    DoorUnderTest door(Transport::Tcp, setup);
    std::filesystem::path callers = door.installation().root() / "RA/LASTCALL.BBS";
    ASSERT_EQ(::truncate(callers.c_str(), static_cast<off_t>(Records * RecordSize)), 0);   // sparse: all zero
    ASSERT_TRUE(door.start(true));
    // The scan itself shows nothing: no defined point hands the screen to
    // the line while it runs. Past the RIP wait of the start-up it is on.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ::kill(door.pid(), SIGTERM);
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code) << "the scan went on after SIGTERM";
    EXPECT_EQ(*code, 128 + SIGTERM);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

} // namespace
