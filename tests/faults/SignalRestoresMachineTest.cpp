// A signal that ends the door in the middle of a remote session runs the
// same exit handling as every other end: in-process, the UART's vector and
// the interrupt mask are seen put back and the caller's line closed.
#include <gtest/gtest.h>

#include <csignal>

#include "host/Terminal.h"
#include "machine/Interrupts.h"
#include "machine/IoBus.h"
#include "tests/support/CallerStream.h"
#include "tests/support/InProcessDoor.h"

namespace {

constexpr uint8_t Com1Vector = 0x0C;
constexpr uint16_t MaskRegister = 0x21;

struct SignalCase {
    const char* name;
    const char* mark;    // the signal comes once the caller has seen this
    std::size_t screenSize;
    bool withInterruptsOff;   // only at a point where the interrupt flag is clear
};

class SignalRestoresMachineTest : public ::testing::TestWithParam<SignalCase> {};

// At the prompt, and in the middle of a long screen, where the exit
// handling has to flush a full transmit buffer through the line; also at a
// port access the driver makes with interrupts disabled, where ending at
// once would leave the transmitter without its interrupt for good.
TEST_P(SignalRestoresMachineTest, TermPutsTheVectorAndMaskBack)
{
    testing_support::DoorSetup setup = testing_support::StandardSetup();
    if (GetParam().screenSize > 0)
        setup.screen = peers::LargeScreen(GetParam().screenSize);
    testing_support::InProcessDoor door(setup);
    testing_support::CallerLine& caller = door.caller();

    // The signal handlers are those of a real run; the terminal itself is
    // never opened.
    host::Terminal terminal;
    host::InstallSignalHandlers(&terminal);
    const pc::InterruptHandler vectorBefore = pc::GetIntVec(Com1Vector);
    const uint8_t maskBefore = pc::InPort(MaskRegister);
    caller.whileRunning([signalled = false, mark = std::string(GetParam().mark),
                         interruptsOff = GetParam().withInterruptsOff](testing_support::CallerLine& line) mutable {
        if (signalled || (interruptsOff && pc::InterruptsEnabled()))
            return;
        if (line.received().find(mark) != std::string::npos) {
            std::raise(SIGTERM);
            signalled = true;
        }
    });

    int code = door.run();
    host::InstallSignalHandlers(nullptr);

    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_EQ(pc::GetIntVec(Com1Vector), vectorBefore) << "the UART's vector was left in place";
    EXPECT_EQ(pc::InPort(MaskRegister), maskBefore) << "the interrupt mask was not put back";
    caller.hangUp();
}

INSTANTIATE_TEST_SUITE_P(Phases, SignalRestoresMachineTest,
                         ::testing::Values(SignalCase{"AtThePrompt", "MORE", 0, false},
                                           SignalCase{"InTheScreen", "LAST CALLERS", 256 * 1024, false},
                                           SignalCase{"InTheScreenWithInterruptsOff", "LAST CALLERS", 256 * 1024, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

} // namespace
