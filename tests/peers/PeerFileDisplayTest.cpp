// The caller pauses, resumes and stops the sysop's screen while the real
// door sends it over a pty.
#include <gtest/gtest.h>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

// Far more than the pty and the door's batch hold between them, so that a
// stop or a pause shows as the screen's end never arriving.
constexpr std::size_t ScreenSize = 512 * 1024;
// Time enough for the rest of it, also in a sanitizer build.
constexpr int ScreenMs = 30000;

class PeerFileDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PeerSetup setup = StandardSetup();
        setup.screen = LargeScreen(ScreenSize);
        door = std::make_unique<DoorUnderTest>(Transport::Pty, setup);
        ASSERT_TRUE(door->start());
        ASSERT_TRUE(door->waitForCaller(RipQuery));
        door->caller().type("RIPSCRIP015400");
        ASSERT_TRUE(door->waitForCaller(ScreenTitle));
    }

    bool screenEndArrived() { return door->caller().received().find(ScreenEnd) != std::string::npos; }

    // The caller hangs up; the door must go.
    void endSession()
    {
        door->caller().hangUp();
        std::optional<int> code = door->waitExit(PromptExitMs);
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0);
    }

    std::unique_ptr<DoorUnderTest> door;
};

TEST_F(PeerFileDisplayTest, CtrlSHoldsTheScreenUntilTheNextKeyThenItRunsToItsEnd)
{
    PeerEnd& caller = door->caller();
    caller.type("\x13");
    // What was on its way when the caller pressed the key still comes.
    door->readUntilQuiet(600);
    ASSERT_FALSE(screenEndArrived()) << "the screen was not held";
    std::size_t held = caller.received().size();
    EXPECT_FALSE(door->waitUntil([&] { return caller.received().size() != held; }, 500))
        << "bytes came while the screen was held";

    caller.type("\x11");
    ASSERT_TRUE(door->waitForCaller(ScreenEnd, held, ScreenMs));
    ASSERT_TRUE(door->waitForCaller(Prompt, held)) << "the list follows the screen";
    endSession();
}

class PeerStopKeyTest : public PeerFileDisplayTest, public ::testing::WithParamInterface<char> {};

TEST_P(PeerStopKeyTest, AStopKeyEndsTheScreenAndTheListFollows)
{
    PeerEnd& caller = door->caller();
    caller.type(std::string(1, GetParam()));
    ASSERT_TRUE(door->waitForCallerText("Alice Example")) << "the list did not follow";
    EXPECT_FALSE(screenEndArrived());
    EXPECT_LT(caller.received().size(), ScreenSize / 2) << "what was queued for the caller was not thrown away";
    // The display ends with a line end before the list is drawn.
    std::size_t list = caller.received().find("\x1b[3;1f");
    ASSERT_NE(list, std::string::npos);
    EXPECT_NE(caller.received().rfind("\r\n", list), std::string::npos);
    ASSERT_TRUE(door->waitForCaller(Prompt, list));
    endSession();
}

INSTANTIATE_TEST_SUITE_P(CtrlCAndCtrlK, PeerStopKeyTest, ::testing::Values('\x03', '\x0b'),
                         [](const ::testing::TestParamInfo<char>& info) {
                             return std::string(info.param == '\x03' ? "CtrlC" : "CtrlK");
                         });

} // namespace
