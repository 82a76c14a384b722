// A whole door run in this process with the caller on a socket, hanging up
// at every phase: after each, the UART's interrupt vector and the interrupt
// controller's mask are as they were before the door ran.
#include <gtest/gtest.h>

#include "machine/Interrupts.h"
#include "machine/IoBus.h"
#include "machine/Keyboard.h"
#include "machine/DefinedPoints.h"
#include "tests/support/CallerStream.h"
#include "tests/support/InProcessDoor.h"

using testing_support::CallerLine;

namespace {

constexpr uint8_t Com1Vector = 0x0C;   // IRQ 4
constexpr uint16_t MaskRegister = 0x21;

using peers::Phase;

bool has(CallerLine& line, std::string_view text) { return line.received().find(text) != std::string::npos; }

struct ChatState {
    bool opened = false;
    bool greeted = false;
};

// The caller's part: hang up once the phase shows in what it received.
void hangUpIn(Phase phase, CallerLine& line, ChatState& chat)
{
    switch (phase) {
    case Phase::StartUp:
        break;
    case Phase::RipWait:
        if (has(line, peers::RipQuery))
            line.hangUp();
        break;
    case Phase::FileDisplay:
        if (has(line, peers::ScreenTitle))
            line.hangUp();
        break;
    case Phase::List:
        if (has(line, "Alice Example"))
            line.hangUp();
        break;
    case Phase::Prompt:
        if (has(line, peers::Prompt))
            line.hangUp();
        break;
    case Phase::Chat:
        // The sysop presses F2 at the prompt; the caller says hello and
        // hangs up once it sees its echo.
        if (!chat.opened && has(line, peers::Prompt)) {
            pc::PushExtendedKey(pc::scan::F2);
            chat.opened = true;
        }
        if (!chat.greeted && has(line, peers::ChatBanner)) {
            line.type("hello");
            chat.greeted = true;
        }
        if (chat.greeted && peers::PlainText(line.received()).find("hello") != std::string::npos)
            line.hangUp();
        break;
    }
}

class CarrierDropRestoresMachineTest : public ::testing::TestWithParam<Phase> {};

TEST_P(CarrierDropRestoresMachineTest, VectorAndMaskArePutBack)
{
    const Phase phase = GetParam();
    testing_support::DoorSetup setup = testing_support::StandardSetup();
    if (phase == Phase::FileDisplay)
        setup.screen = peers::LargeScreen(64 * 1024);
    if (phase == Phase::List) {
        setup.config.NameEffect.assign("FLASH   ");
        setup.config.FlashDelay = 100;
    }
    testing_support::InProcessDoor door(setup);
    CallerLine& caller = door.caller();

    const pc::InterruptHandler vectorBefore = pc::GetIntVec(Com1Vector);
    const uint8_t maskBefore = pc::InPort(MaskRegister);
    bool handlerInstalled = false;
    int watch = pc::AddServicePoll([&] {
        if (pc::GetIntVec(Com1Vector) != vectorBefore && !(pc::InPort(MaskRegister) & 0x10))
            handlerInstalled = true;
    });
    if (phase == Phase::StartUp)
        caller.hangUp();
    ChatState chat;
    caller.whileRunning([&](CallerLine& line) { hangUpIn(phase, line, chat); });

    int code = door.run();
    pc::RemoveServicePoll(watch);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(testing_support::ScreenShows(peers::CarrierDropped)) << "the door did not end for the lost carrier";
    EXPECT_TRUE(handlerInstalled) << "the door never took IRQ 4: nothing to put back";
    EXPECT_EQ(pc::GetIntVec(Com1Vector), vectorBefore) << "the UART's vector was left in place";
    EXPECT_EQ(pc::InPort(MaskRegister), maskBefore) << "the interrupt mask was not put back";
    if (phase == Phase::Chat) {
        EXPECT_TRUE(chat.greeted) << "the chat never opened";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, CarrierDropRestoresMachineTest,
                         ::testing::Values(Phase::StartUp, Phase::RipWait, Phase::FileDisplay, Phase::List,
                                           Phase::Prompt, Phase::Chat),
                         [](const ::testing::TestParamInfo<Phase>& info) { return peers::PhaseName(info.param); });

} // namespace
