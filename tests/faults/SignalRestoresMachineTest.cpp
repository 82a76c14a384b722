// A signal that ends the door in the middle of a remote session runs the
// same exit handling as every other end: in-process, the UART's vector and
// the interrupt mask are seen put back and the caller's line closed.
#include <gtest/gtest.h>

#include <csignal>

#include "door/DoorMainFlow.h"
#include "host/Terminal.h"
#include "pc/Interrupts.h"
#include "pc/IoBus.h"
#include "pc/ServicePoints.h"
#include "runtime/DoorStartup.h"
#include "tests/support/CallerLine.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/PeerHarness.h"
#include "tests/support/TestMachine.h"

namespace {

constexpr uint8_t Com1Vector = 0x0C;
constexpr uint16_t MaskRegister = 0x21;

TEST(SignalRestoresMachineTest, TermAtThePromptPutsTheVectorAndMaskBack)
{
    testing_support::BootTestMachine();
    peers::PeerSetup setup = peers::StandardSetup();
    testing_support::DoorInstallation install;
    install.writeConfig(setup.config);
    install.writeControlFile(setup.controlFile);
    install.writeFile("DOOR.SYS", setup.doorSys);
    install.writeScreen(setup.screen);
    install.writeCallers(setup.callers);
    install.prepareRun();
    testing_support::CallerLine caller(1);

    // The signal handlers are those of a real run; the terminal itself is
    // never opened.
    host::Terminal terminal;
    host::InstallSignalHandlers(&terminal);
    const pc::InterruptHandler vectorBefore = pc::GetIntVec(Com1Vector);
    const uint8_t maskBefore = pc::InPort(MaskRegister);
    caller.whileRunning([signalled = false](testing_support::CallerLine& line) mutable {
        if (!signalled && line.received().find(peers::Prompt) != std::string::npos) {
            std::raise(SIGTERM);
            signalled = true;
        }
    });

    int code = testing_support::RunAsProgram([] {
        DoorProgramInitialize();
        DoorMain();
    });
    host::InstallSignalHandlers(nullptr);

    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_EQ(pc::GetIntVec(Com1Vector), vectorBefore) << "the UART's vector was left in place";
    EXPECT_EQ(pc::InPort(MaskRegister), maskBefore) << "the interrupt mask was not put back";
    caller.hangUp();
}

} // namespace
