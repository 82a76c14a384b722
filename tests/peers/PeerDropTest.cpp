// The caller hangs up at every phase of a session with the real door: as
// soon as the door has the line, while it waits for the RIP answer, in the
// middle of the sysop's screen, while the list is drawn, and at the prompt.
// Every time the door ends at once, with exit code 0 and its carrier line.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

struct DropCase {
    Phase phase;
    Transport transport;
};

std::string caseName(const ::testing::TestParamInfo<DropCase>& info)
{
    return std::string(PhaseName(info.param.phase)) + "Over" + TransportName(info.param.transport);
}

// A screen long enough to be still on its way when the caller hangs up (the
// door sends the rest into the dead line before it notices, so not longer),
// and names that flash slowly enough to hang up in the middle of the list.
PeerSetup dropSetup(Phase phase)
{
    PeerSetup setup = StandardSetup();
    if (phase == Phase::FileDisplay)
        setup.screen = LargeScreen(128 * 1024);
    if (phase == Phase::List) {
        setup.config.NameEffect.assign("FLASH   ");
        setup.config.FlashDelay = 150;
    }
    return setup;
}

class PeerDropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(PeerDropTest, TheDoorEndsAtOnceWithItsCarrierLine)
{
    const Phase phase = GetParam().phase;
    DoorUnderTest door(GetParam().transport, dropSetup(phase));
    ASSERT_TRUE(door.start()) << "the door never took the line";
    PeerEnd& caller = door.caller();

    if (phase != Phase::StartUp) {
        ASSERT_TRUE(door.waitForCaller(RipQuery)) << Printable(caller.received());
        if (phase != Phase::RipWait)
            caller.type("RIPSCRIP015400");
    }
    switch (phase) {
    case Phase::StartUp:
    case Phase::RipWait:
        break;
    case Phase::FileDisplay:
        ASSERT_TRUE(door.waitForCaller(ScreenTitle)) << Printable(caller.received());
        break;
    case Phase::List:
        // The first name is drawn plain in white when it flashes.
        ASSERT_TRUE(door.waitForCaller("Alice Example")) << Printable(caller.received());
        break;
    case Phase::Prompt:
        ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(caller.received());
        break;
    case Phase::Chat:
        FAIL() << "a chat needs the sysop's F2, which a door in a process of its own cannot be given";
    }
    caller.hangUp();
    auto hungUp = std::chrono::steady_clock::now();

    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code) << "the door still runs " << PromptExitMs << " ms after the caller hung up";
    EXPECT_EQ(*code, 0);
    std::string output = door.doorOutput();
    EXPECT_NE(output.find(CarrierDropped), std::string::npos) << output;
    EXPECT_EQ(output.find("not available"), std::string::npos) << output;
    if (phase == Phase::List) {
        EXPECT_EQ(PlainText(caller.received()).find("Bob Local"), std::string::npos) << "the drop came too late";
    }
    if (phase == Phase::FileDisplay) {
        EXPECT_EQ(caller.received().find(ScreenEnd), std::string::npos) << "the drop came too late";
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - hungUp);
    RecordProperty("msAfterHangUp", static_cast<int>(took.count()));
}

std::vector<DropCase> everyPhaseOnEachLine()
{
    std::vector<DropCase> cases;
    for (Transport transport : {Transport::Pty, Transport::Tcp})
        for (Phase phase : {Phase::StartUp, Phase::RipWait, Phase::FileDisplay, Phase::List, Phase::Prompt})
            cases.push_back({phase, transport});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Phases, PeerDropTest, ::testing::ValuesIn(everyPhaseOnEachLine()), caseName);

} // namespace
