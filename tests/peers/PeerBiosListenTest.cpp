// The real door told to use a FOSSIL the BBS left open (XFOSSIL) when no
// FOSSIL is loaded: its calls reach the BIOS serial service, and a
// listening line still answers its caller.
#include <gtest/gtest.h>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

TEST(PeerBiosListenTest, AListeningLineServedByTheBiosTakesItsCaller)
{
    PeerSetup setup = StandardSetup();
    setup.controlFile = "BBSTYPE DOORSYS\r\nXFOSSIL\r\n";
    DoorUnderTest door(Transport::Listen, setup);
    door.setEnvironment("KESTRIVA_FOSSIL", "none");
    ASSERT_TRUE(door.start()) << "the door never listened";
    ASSERT_TRUE(door.waitForCaller(ScreenTitle)) << Printable(door.doorOutput());
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
    door.caller().type(" ");
    ASSERT_TRUE(door.waitForCallerText("Evil")) << Printable(door.caller().received());
    door.caller().hangUp();
    EXPECT_EQ(door.waitExit(PromptExitMs), 0);
}

} // namespace
