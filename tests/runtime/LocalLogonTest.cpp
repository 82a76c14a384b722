/*
 * Drives the local logon with queued keys and reads the names, node and minutes it puts into the
 * session record, along with the prompt on the screen. The last test goes one level up, through
 * the drop file dispatch, which works on the record after a reader has filled it or when there is
 * no reader.
 */
#include <gtest/gtest.h>

#include "dos/DosProcess.h"
#include "machine/Keyboard.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/DropFileReaders.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

namespace {

class LocalLogonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestDoor();
        // Mixed case on purpose: the prompt shows these names as they are, while a blank answer
        // must store them in capitals.
        DoorSession.SysopFirstName = "Night";
        DoorSession.SysopLastName = "Keeper";
    }
};

TEST_F(LocalLogonTest, TypedNamesAreSplitAndUpperCased)
{
    struct Case {
        const char* typed;
        const char* first;
        const char* last;
        bool asksLastName;
    };
    // The split is at the first space and later spaces drop out, so "blue sky rider" gives BLUE
    // and SKYRIDER. A single word brings up a second question, whose answer may be blank.
    const Case cases[] = {
        {"\r", "NIGHT", "KEEPER", false},
        {"night owl\r", "NIGHT", "OWL", false},
        {"blue sky rider\r", "BLUE", "SKYRIDER", false},
        {"zed\r\r", "ZED", "", true},
        {"zed\rsmith\r", "ZED", "SMITH", true},
    };
    for (const Case& c : cases) {
        // A new boot empties the screen, so row 8 cannot still show the question from an earlier
        // case.
        testing_support::BootTestMachine();
        pc::PushText(c.typed);
        LocalLogon();
        EXPECT_EQ(DoorSession.UserFirstName, c.first) << c.typed;
        EXPECT_EQ(DoorSession.UserLastName, c.last) << c.typed;
        EXPECT_EQ(testing_support::ScreenRow(8).rfind("Please enter your last name:", 0) == 0, c.asksLastName)
            << c.typed;
        EXPECT_TRUE(DoorSession.LocalMode);
        EXPECT_EQ(DoorSession.MinutesLeft, 120);
        EXPECT_EQ(DoorSession.GraphicsLevel, 3);
    }
}

TEST_F(LocalLogonTest, PromptBoxAndTextAreShownOnTheLocalScreen)
{
    pc::PushText("\r");
    LocalLogon();
    EXPECT_EQ(testing_support::ScreenRow(2), "\xDA" + std::string(31, '\xC4') + "\xBF" + std::string(47, ' '));
    EXPECT_EQ(testing_support::ScreenRow(3).substr(0, 33), "\xB3          Local Logon          \xB3");
    EXPECT_EQ(testing_support::ScreenRow(6).substr(0, 63),
              "Please enter your name below (or leave blank for Night Keeper):");
    EXPECT_EQ(testing_support::ScreenRow(7).substr(0, 1), ">");
}

TEST_F(LocalLogonTest, FirstArgumentSetsTheNodeWhenItIsAPositiveNumber)
{
    // A node beyond 255 is no node the session holds: never cut to 8 bits.
    const std::pair<const char*, int> cases[] = {{"4", 4}, {"0", 1}, {"C:\\DOOR\\", 1}, {"255", 255}, {"260", 1}};
    for (const auto& [argument, node] : cases) {
        // Node 1 is set first, so an argument that is refused shows up as 1. Cut to 8 bits, 260
        // would read as 4.
        DoorSession.NodeNumber = 1;
        dos::SetCommandLine({argument});
        pc::PushText("\r");
        LocalLogon();
        EXPECT_EQ(DoorSession.NodeNumber, node) << argument;
    }
}

TEST_F(LocalLogonTest, DispatchCapsTheMinutesAndMaintenanceNeedsNoInput)
{
    DoorSession.BbsType = 0;
    DoorSession.MaxMinutes = 60;
    // No keys are queued, so a prompt would have nothing to read. The limit of 60 replaces the
    // longer time of the maintenance session.
    LoadDropFile();
    EXPECT_EQ(DoorSession.UserFirstName, "SYSTEM");
    EXPECT_EQ(DoorSession.UserLastName, "MAINTENANCE");
    EXPECT_EQ(DoorSession.MinutesLeft, 60);
    EXPECT_TRUE(DoorSession.LocalMode);

    DoorSession = DoorSessionRecord{};
    DoorSession.BbsType = 2;   // no reader at all
    DoorSession.MinutesLeft = 5;
    // With no reader the fields set here pass straight through, yet the name is still put in
    // capitals and the 5 minutes stay.
    DoorSession.UserFirstName = "lower";
    LoadDropFile();
    EXPECT_EQ(DoorSession.UserFirstName, "LOWER");
    EXPECT_EQ(DoorSession.MinutesLeft, 5);
}

} // namespace
