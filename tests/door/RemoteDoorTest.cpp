// Whole door runs with a remote caller on COM1 (a DOOR.SYS session): the
// caller's bytes against transcripts, the final screen and the exit code.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "runtime/DoorSession.h"
#include "tests/support/HostFiles.h"
#include "tests/support/InProcessDoor.h"

using testing_support::CallerLine;
using testing_support::ScreenShows;
using testing_support::WithPromptRunsFolded;

namespace {

// Where a run that differs from its transcript leaves what it sent: in the
// build tree, never among the sources.
std::string actualTranscriptPath(const std::string& name)
{
    return std::string(KESTRIVA_BUILD_DIR) + "/transcripts-actual/" + name + ".actual";
}

// Compares with a transcript kept beside the tests; with
// KESTRIVA_UPDATE_TRANSCRIPTS set the transcript is written anew instead.
void expectTranscript(const std::string& name, const std::string& bytes)
{
    std::string path = testing_support::FixturePath("transcripts/" + name);
    if (std::getenv("KESTRIVA_UPDATE_TRANSCRIPTS")) {
        testing_support::WriteHostFile(path, WithPromptRunsFolded(bytes));
        return;
    }
    std::string expected = testing_support::ReadHostFile(path);
    ASSERT_FALSE(expected.empty()) << "no transcript " << path;
    std::string folded = WithPromptRunsFolded(bytes);
    std::string actual = actualTranscriptPath(name);
    if (folded != expected) {
        std::filesystem::create_directories(std::filesystem::path(actual).parent_path());
        testing_support::WriteHostFile(actual, folded);
    }
    EXPECT_EQ(folded, expected) << "caller's bytes differ from " << path << " (see " << actual << ")";
}

TEST(TranscriptTest, ADifferingRunLeavesItsBytesInTheBuildTree)
{
    const std::string name = "remote-two-pages.ans";
    std::filesystem::remove(actualTranscriptPath(name));
    EXPECT_NONFATAL_FAILURE(expectTranscript(name, "not what the door sends"), "caller's bytes differ");
    EXPECT_EQ(testing_support::ReadHostFile(actualTranscriptPath(name)), "not what the door sends");
    EXPECT_FALSE(std::filesystem::exists(testing_support::FixturePath("transcripts/" + name + ".actual")));
    std::filesystem::remove(actualTranscriptPath(name));
}

class RemoteDoorTest : public ::testing::Test {
protected:
    int runDoor() { return door.run(); }
    CallerLine& caller() { return door.caller(); }
    void pressKeyAtEveryPrompt() { caller().whileRunning(testing_support::AnswerEveryPrompt()); }

    testing_support::InProcessDoor door{testing_support::RemoteCallerSetup(), testing_support::TestDate, pc::TimeOfDay{21, 30, 0, 0}};
};

TEST_F(RemoteDoorTest, TwoPagesReachTheCallerAsInTheTranscript)
{
    pressKeyAtEveryPrompt();
    EXPECT_EQ(runDoor(), 0);
    caller().hangUp();
    expectTranscript("remote-two-pages.ans", caller().received());
    // The name typed with an ESC in it reaches the caller with a '?' there.
    EXPECT_NE(caller().received().find("vi\x1b[0;32ml?\x1b[1;30m[2J"), std::string::npos);
    EXPECT_TRUE(ScreenShows("REMOTE TESTER"));   // the status line names the caller
    EXPECT_TRUE(ScreenShows("29:"));              // and counts down his 30 minutes
}

TEST_F(RemoteDoorTest, CarrierDropAtThePromptEndsTheDoorCleanly)
{
    caller().whileRunning(testing_support::HangUpOnSeeing("MORE"));
    EXPECT_EQ(runDoor(), 0);
    EXPECT_TRUE(ScreenShows("Carrier Dropped, returning to BBS."));
}

TEST_F(RemoteDoorTest, CarrierDropAtAnEmptyPromptIsNoticedToo)
{
    kestriva::ConfigRecord config = testing_support::PlainConfig();
    config.PromptText.assign("");
    door.installation().writeConfig(config);
    caller().whileRunning(testing_support::HangUpOnSeeing("LAST CALLERS"));
    EXPECT_EQ(runDoor(), 0);
    EXPECT_TRUE(ScreenShows("Carrier Dropped, returning to BBS."));
}

TEST_F(RemoteDoorTest, RipAnswerIsTakenAndTheListStillFollows)
{
    caller().whileRunning([ripAnswered = false,
                           answerPrompt = testing_support::AnswerEveryPrompt()](CallerLine& line) mutable {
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
