/*
 * Runs the door's start-up on a scratch control file with keys already queued, then reads back
 * what it left: the session record, the colours, the screen and the exit chain. Nearly all of it
 * goes through one helper that puts the file, the arguments and the keys in place before the
 * start-up needs them. The session stays open afterwards, so the exit handler acts only in the
 * test that ends a program itself.
 */
#include <gtest/gtest.h>

#include "local/MultitaskerDetection.h"
#include "dos/Bios.h"
#include "dos/DosProcess.h"
#include "machine/Interrupts.h"
#include "machine/Keyboard.h"
#include "runtime/DoorOutput.h"
#include "runtime/DoorSession.h"
#include "runtime/DoorStartup.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

using testing_support::ScreenShows;

namespace {

class DoorStartupTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::BootTestDoor(); }

    // Runs DoorStart on a control file and arguments; the session is left
    // open (no exit chain is run).
    void start(const std::string& controlFile, std::vector<std::string> arguments = {}, const std::string& typed = "\r")
    {
        // The file, the arguments and the keys must all be ready before DoorStart, which reads the
        // first two and may then wait at the logon prompt. The default Enter is a blank answer to
        // that prompt.
        install.writeControlFile(controlFile);
        install.prepareRun(std::move(arguments));
        pc::TypeWhenIdle(typed);
        DoorStart("KESTRIVA.CTL");
    }

    testing_support::DoorInstallation install;
};

TEST_F(DoorStartupTest, LocalSessionWithAnsiTakesTheStatusColoursAndShowsTheEnvironment)
{
    start("BBSTYPE LOCAL\r\n");
    EXPECT_TRUE(DoorSession.LocalMode);
    EXPECT_EQ(DoorSession.GraphicsLevel, 3);
    EXPECT_EQ(CurrentForeground, 7);   // the environment lines end on light grey on black
    EXPECT_EQ(CurrentBackground, 0);
    EXPECT_EQ(MultitaskerKind, 6);      // DOS 5 or later without the network kind
    EXPECT_TRUE(ScreenShows("Dos 5.0+ Detected"));
    EXPECT_FALSE(ScreenShows("Checking for RIP"));
    EXPECT_FALSE(PortOpened);
    EXPECT_EQ(dos::GetExitProc(), &DoorExitHandler);
}

TEST_F(DoorStartupTest, LocalRipSwitchGivesGraphicsLevelFiveAndKeepsTheColours)
{
    start("BBSTYPE LOCAL\r\n", {"/R", "/W"});
    EXPECT_EQ(DoorSession.GraphicsLevel, 5);
    EXPECT_EQ(CurrentBackground, 0);
    EXPECT_EQ(MultitaskerKind, 5);
    EXPECT_TRUE(ScreenShows("Dos 5.0 with Network Detected"));
}

TEST_F(DoorStartupTest, CallerNamesAreUpperCasedAndCutToThirtyCharacters)
{
    // The first word has 36 letters, a to z and then a to j. Thirty of them are kept, so the name
    // ends at the second D, and the surplus does not spill into the last name.
    start("BBSTYPE LOCAL\r\n", {}, "abcdefghijklmnopqrstuvwxyzabcdefghij short\r");
    EXPECT_EQ(DoorSession.UserFirstName, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD");
    EXPECT_EQ(DoorSession.UserLastName, "SHORT");
}

TEST_F(DoorStartupTest, ExitHandlerPutsTheVideoModeAndCursorBackAndChainsOn)
{
    static bool earlierHandlerRan = false;
    // The flag is static so that the lambda needs no capture and can serve as a plain exit
    // procedure. Setting it again here covers a repeated run in the same process.
    earlierHandlerRan = false;
    // Installed before the start-up, so that the door's own handler finds it as the earlier link
    // to chain to.
    dos::SetExitProc([] { earlierHandlerRan = true; });
    start("BBSTYPE LOCAL\r\n");
    pc::Registers regs;
    regs.ax = 0x0001;   // a 40-column mode set by somebody during the session
    pc::Intr(0x10, regs);
    regs = {};
    regs.setAh(0x01);
    regs.cx = 0x2000;
    pc::Intr(0x10, regs);

    // An empty program is enough, since its end runs the exit chain.
    EXPECT_EQ(testing_support::RunAsProgram([] {}), 0);
    EXPECT_TRUE(earlierHandlerRan);
    EXPECT_EQ(dos::CurrentBiosIdentity().videoMode, 3);
    EXPECT_EQ(pc::CursorShape(), 0x0E0F);
}

TEST_F(DoorStartupTest, MaintenanceSwitchStartsWithoutAnyPrompt)
{
    // No key is queued, so a prompt would find nothing to read. The name SYSTEM also shows that
    // the switch wins over the drop file type in the control file.
    start("BBSTYPE DOORSYS\r\n", {"/F"}, "");
    EXPECT_EQ(DoorSession.UserFirstName, "SYSTEM");
    EXPECT_EQ(DoorSession.MinutesLeft, 120);
    EXPECT_FALSE(pc::TypedKeysPending());
}

} // namespace
