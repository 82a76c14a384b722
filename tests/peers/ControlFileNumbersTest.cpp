// The control file's counts through the real door: a number its field
// cannot hold whole is never taken cut or wrapped round (MAXTIME 65536 once
// gave the caller no minute at all); the door says which line it left out,
// on standard error, and serves the caller as if the line were not there.
#include <gtest/gtest.h>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

TEST(ControlFileNumbersTest, ACountTheFieldCannotHoldIsNamedAndLeftOut)
{
    testing_support::DoorSetup setup = testing_support::StandardSetup();
    setup.controlFile = "BBSTYPE DOORSYS\r\nSTATUS ON\r\nMAXTIME 65536\r\nINACTIVITY -1\r\nLOCKBAUD abc\r\n";
    DoorUnderTest door(Transport::Stdio, setup);
    ASSERT_TRUE(door.start()) << "the door never took the line";
    PeerEnd& caller = door.caller();

    // With MAXTIME cut to 16 bits the caller had 0 minutes: the door ended
    // at the first page's key wait.
    ASSERT_TRUE(door.waitForCaller(Prompt)) << PlainText(caller.received());
    caller.type(" ");
    ASSERT_TRUE(door.waitForCallerText("Evil"));
    ASSERT_TRUE(door.waitForCaller(Prompt, caller.received().rfind("\x1b[2J")));
    caller.type("q");
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);

    std::string output = door.doorOutput();
    const std::string file = "KESTRIVA.CTL: ";   // the record's files path is empty
    for (const char* line : {"MAXTIME has \"65536\", not a number from 0 to 65535; the line is left out.",
                             "INACTIVITY has \"-1\", not a number from 0 to 65535; the line is left out.",
                             "LOCKBAUD has \"ABC\", not a number from 0 to 2147483647; the line is left out."})
        EXPECT_NE(output.find(file + line), std::string::npos) << line << " is not in:\n" << output;
}

TEST(ControlFileNumbersTest, CountsTheFieldHoldsAreTakenWithoutAWord)
{
    testing_support::DoorSetup setup = testing_support::StandardSetup();
    setup.controlFile = "BBSTYPE DOORSYS\r\nMAXTIME 65535\r\nINACTIVITY 0\r\nLOCKBAUD $0\r\n";
    DoorUnderTest door(Transport::Stdio, setup);
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(Prompt)) << PlainText(door.caller().received());
    door.caller().type(" ");
    ASSERT_TRUE(door.waitForCallerText("Evil"));
    ASSERT_TRUE(door.waitForCaller(Prompt, door.caller().received().rfind("\x1b[2J")));
    door.caller().type("q");
    ASSERT_TRUE(door.waitExit());
    EXPECT_EQ(door.doorOutput().find("KESTRIVA.CTL"), std::string::npos) << door.doorOutput();
}

} // namespace
