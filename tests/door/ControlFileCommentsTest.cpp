// A whole door run on a control file written as a sysop writes one:
// comments begin with a semicolon as the first or the second character of
// a line; a semicolon anywhere else is part of the line, keywords and values
// after it included.
#include <gtest/gtest.h>

#include "machine/Keyboard.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

using testing_support::ScreenRow;
using testing_support::ScreenShows;

namespace {

TEST(ControlFileCommentsTest, OnlyASemicolonFirstOrSecondMakesAComment)
{
    testing_support::BootTestMachine();
    testing_support::DoorInstallation install;
    install.writeConfig(testing_support::PlainConfig());
    install.writeScreen("\x1b[2J\x1b[1;1HLAST CALLERS\x1a");
    install.writeCallers({{"Alice Example", "", "Springfield", 14400, 12}});
    install.writeControlFile("; Control file of node 1\r\n"
                             " ; written by the sysop\r\n"
                             "x;COLOR1\r\n"
                             "BBSTYPE LOCAL\r\n"
                             "SYSOPFIRST Jean;Luc\r\n"
                             "SYSOPLAST Picard ;Jr\r\n"
                             "STATUS ON\r\n"
                             "MAXTIME 5 ;guests have five minutes\r\n");
    install.prepareRun();
    // The local logon's name prompt, then a key at the closing prompt.
    pc::TypeWhenIdle("\rx");
    EXPECT_EQ(testing_support::RunDoorProgram(), 0);

    std::string statusLine = ScreenRow(25);
    // Enter took the sysop's name, semicolons and what follows them included.
    EXPECT_NE(statusLine.find("JEAN;LUC PICARD ;JR"), std::string::npos) << statusLine;
    EXPECT_EQ(statusLine.substr(73, 4), "5:00") << statusLine;
    EXPECT_TRUE(ScreenShows("Alice Example"));
}

} // namespace
