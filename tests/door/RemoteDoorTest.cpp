// Whole door runs with a remote caller on COM1 (a DOOR.SYS session): the
// caller's bytes against transcripts, the final screen and the exit code.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <sstream>

#include "door/DoorMainFlow.h"
#include "pc/Keyboard.h"
#include "runtime/DoorSession.h"
#include "runtime/DoorStartup.h"
#include "tests/support/CallerLine.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/TestMachine.h"

using testing_support::CallerLine;
using testing_support::ScreenShows;
using testing_support::WithPromptRunsFolded;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Compares with a transcript kept beside the tests; with
// KESTRIVA_UPDATE_TRANSCRIPTS set the transcript is written anew instead.
void expectTranscript(const std::string& name, const std::string& bytes)
{
    std::string path = std::string(KESTRIVA_FIXTURES) + "/transcripts/" + name;
    if (std::getenv("KESTRIVA_UPDATE_TRANSCRIPTS")) {
        std::ofstream(path, std::ios::binary) << WithPromptRunsFolded(bytes);
        return;
    }
    std::string expected = readFile(path);
    ASSERT_FALSE(expected.empty()) << "no transcript " << path;
    std::string folded = WithPromptRunsFolded(bytes);
    if (folded != expected)
        std::ofstream(path + ".actual", std::ios::binary) << folded;
    EXPECT_EQ(folded, expected) << "caller's bytes differ from " << path << " (see .actual beside it)";
}

class RemoteDoorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine({2026, 12, 22, 2}, {21, 30, 0, 0});
        kestriva::ConfigRecord config = testing_support::PlainConfig();
        config.LastRow = 4;
        config.DateMode = 0;
        install.writeConfig(config);
        install.writeControlFile("BBSTYPE DOORSYS\r\n");
        install.writeFile("DOOR.SYS", testing_support::RemoteCallerDoorSys);
        install.writeScreen("\x1b[2J\x1b[1;1H\x1b[1;33mLAST CALLERS\x1b[0m\x1a");
        install.writeCallers({
            {"Alice Example", "Ally", "Springfield", 14400, 12, "10:01", "10:31", 0},
            {"Bob Local", "Bobby", "", 0, 1, "11:00", "11:05", 0},
            {"Evil\x1b[2J", "Evil", "Nowhere", 2400, 3, "12:00", "12:30", 0},
        });
        install.prepareRun();
        caller = std::make_unique<CallerLine>(1);
    }

    int runDoor()
    {
        return testing_support::RunAsProgram([] {
            DoorProgramInitialize();
            DoorMain();
        });
    }

    // A caller who presses a key each time the prompt text arrives anew.
    static std::function<void(CallerLine&)> promptAnswerer()
    {
        return [answered = std::size_t{0}](CallerLine& line) mutable {
            std::size_t prompts = 0;
            for (std::size_t at = line.received().find("MORE"); at != std::string::npos;
                 at = line.received().find("MORE", at + 1))
                ++prompts;
            if (prompts > answered) {
                line.type(" ");
                answered = prompts;
            }
        };
    }

    void pressKeyAtEveryPrompt() { caller->whileRunning(promptAnswerer()); }

    testing_support::DoorInstallation install;
    std::unique_ptr<CallerLine> caller;
};

TEST_F(RemoteDoorTest, TwoPagesReachTheCallerAsInTheTranscript)
{
    pressKeyAtEveryPrompt();
    EXPECT_EQ(runDoor(), 0);
    caller->hangUp();
    expectTranscript("remote-two-pages.ans", caller->received());
    // The name typed with an ESC in it reaches the caller with a '?' there.
    EXPECT_NE(caller->received().find("vi\x1b[0;32ml?\x1b[1;30m[2J"), std::string::npos);
    EXPECT_TRUE(ScreenShows("REMOTE TESTER"));   // the status line names the caller
    EXPECT_TRUE(ScreenShows("29:"));              // and counts down his 30 minutes
}

TEST_F(RemoteDoorTest, CarrierDropAtThePromptEndsTheDoorCleanly)
{
    caller->whileRunning([](CallerLine& line) {
        if (line.received().find("MORE") != std::string::npos)
            line.hangUp();
    });
    EXPECT_EQ(runDoor(), 0);
    EXPECT_TRUE(ScreenShows("Carrier Dropped, returning to BBS."));
}

TEST_F(RemoteDoorTest, CarrierDropAtAnEmptyPromptIsNoticedToo)
{
    kestriva::ConfigRecord config = testing_support::PlainConfig();
    config.PromptText.assign("");
    install.writeConfig(config);
    caller->whileRunning([](CallerLine& line) {
        if (line.received().find("LAST CALLERS") != std::string::npos)
            line.hangUp();
    });
    EXPECT_EQ(runDoor(), 0);
    EXPECT_TRUE(ScreenShows("Carrier Dropped, returning to BBS."));
}

TEST_F(RemoteDoorTest, RipAnswerIsTakenAndTheListStillFollows)
{
    caller->whileRunning([ripAnswered = false, answerPrompt = promptAnswerer()](CallerLine& line) mutable {
        if (!ripAnswered && line.received().find("\x1b[!") != std::string::npos) {
            line.type("RIPSCRIP015400");
            ripAnswered = true;
            // The test clock makes the answer wait take no real time, and the
            // line looks for input again only after a tick of the real clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        answerPrompt(line);
    });
    EXPECT_EQ(runDoor(), 0);
    EXPECT_EQ(DoorSession.GraphicsLevel, 5);   // the notice itself was cleared with the screen
}

} // namespace
