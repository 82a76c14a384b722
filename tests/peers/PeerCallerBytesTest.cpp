// Bytes between the real door and its caller that need care: the NUL many
// terminals send after the CR of Enter, and the 8-bit control sequence
// introducer 9Bh typed into a name that other callers are shown.
#include <gtest/gtest.h>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

class CarriageReturnNulTest : public ::testing::TestWithParam<Transport> {};

// Enter as CR NUL at the page prompt: the CR moves the list on, and the NUL
// that follows is no key that holds the next page's screen display.
TEST_P(CarriageReturnNulTest, EnterAsCrNulMovesTheListOnAWholePage)
{
    PeerSetup setup = StandardSetup();
    setup.screen = LargeScreen(4096);
    DoorUnderTest door(GetParam(), setup);
    ASSERT_TRUE(door.start()) << "the door never took the line";
    PeerEnd& caller = door.caller();
    // A telnet caller in binary mode: CR NUL is no protocol there, and
    // reaches the door as it was typed.
    if (GetParam() == Transport::TelnetTcp || GetParam() == Transport::TelnetUnix)
        caller.type(std::string("\xff\xfb\x00", 3));   // IAC WILL BINARY
    ASSERT_TRUE(door.waitForCaller(RipQuery));
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(caller.received());
    std::size_t firstPageEnd = caller.received().size();
    caller.type(std::string("\r\0", 2));
    // The second page: the whole screen again, then its row and the prompt.
    EXPECT_TRUE(door.waitForCaller(ScreenEnd, firstPageEnd)) << "the screen display stalled after "
                                                             << caller.received().size() - firstPageEnd << " bytes";
    EXPECT_TRUE(door.waitForCaller(Prompt, firstPageEnd)) << Printable(caller.received().substr(firstPageEnd, 400));
    caller.type(std::string("\r\0", 2));
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code) << "the last Enter did not end the list";
    EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, CarriageReturnNulTest, ::testing::Values(Transport::Pty, Transport::Tcp, Transport::TelnetTcp,
                                                                          Transport::Unix, Transport::TelnetUnix),
                         [](const ::testing::TestParamInfo<Transport>& info) { return TransportName(info.param); });

// Every control byte, 9Bh among them, shows as "?" in a caller's name;
// the code page's letters from 80h up stay what they are.
TEST(CallerTextTest, TheEightBitControlSequenceIntroducerInANameIsShownAsAQuestionMark)
{
    PeerSetup setup = StandardSetup();
    setup.callers[0].userName = "Zo\x9B" "2J\x81" "rn\x9Aller";
    DoorUnderTest door(Transport::Tcp, setup);
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
    std::string text = PlainText(door.caller().received());
    EXPECT_NE(text.find("Zo?2J\x81rn\x9Aller"), std::string::npos) << Printable(text);
    EXPECT_EQ(door.caller().received().find('\x9B'), std::string::npos) << Printable(door.caller().received());
    door.caller().hangUp();
    EXPECT_TRUE(door.waitExit());
}

} // namespace
