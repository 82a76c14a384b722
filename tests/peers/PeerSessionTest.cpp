// Whole sessions of the real door with a caller on the other end of a pty,
// a loopback TCP connection (made by the door, or taken by the door as it
// listens), a Unix-domain socket the door connects to, an inherited socket
// and standard input and output.
#include <gtest/gtest.h>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

struct SessionCase {
    Transport transport;
    bool answersRip;
};

std::string caseName(const ::testing::TestParamInfo<SessionCase>& info)
{
    return TransportName(info.param.transport) + (info.param.answersRip ? "AnsweringRip" : "Silent");
}

// What the caller must see of the two pages, in this order: the RIP query,
// the sysop's screen byte for byte, each row with its colour fade, the
// prompt drawn and erased, the second page, the return text.
const std::vector<std::string> TwoPages = {
    "\x1b[0;30m\r\n",
    "\x1b[!",
    "\x1b[2J\x1b[1;1H\x1b[1;33mLAST CALLERS\x1b[0m",
    "\x1b[3;1f\x1b[1;37mA\x1b[32mli\x1b[0;32mce\x1b[1;30m Example",
    "\x1b[3;30f\x1b[37mS\x1b[32mpr\x1b[0;32min\x1b[1;30mgfield",
    "\x1b[4;1f\x1b[37mB\x1b[32mob\x1b[0;32m L\x1b[1;30mocal",
    "\x1b[4;72f\x1b[1;37mN\x1b[32mEW",
    "\x1b[23;1fMORE",
    "\x1b[0;30m\x1b[23;1fMORE",
    "\x1b[2J\x1b[1;1H\x1b[1;33mLAST CALLERS\x1b[0m",
    // The escape typed into a name reaches the caller as '?'.
    "\x1b[3;1f\x1b[1;37mE\x1b[32mvi\x1b[0;32ml?\x1b[1;30m[2J",
    "\x1b[23;1fMORE",
    "\x1b[0;30m\x1b[23;1fMORE",
    "\x1b[23;41f\x1b[1;34mBYE",
    "\x1b[23;43fE",
};

class PeerSessionTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(PeerSessionTest, TheCallerPagesThroughTheListAndTheDoorEndsNormally)
{
    DoorUnderTest door(GetParam().transport);
    ASSERT_TRUE(door.start()) << "the door never took the line";
    PeerEnd& caller = door.caller();

    ASSERT_TRUE(door.waitForCaller(RipQuery)) << PlainText(caller.received());
    if (GetParam().answersRip)
        caller.type("RIPSCRIP015400");

    ASSERT_TRUE(door.waitForCaller(Prompt)) << PlainText(caller.received());
    // The page waits for the caller's own key: neither the RIP answer nor
    // anything else moves it on.
    EXPECT_FALSE(door.waitForCallerText("Evil", 300));
    caller.type(" ");
    ASSERT_TRUE(door.waitForCallerText("Evil"));
    ASSERT_TRUE(door.waitForCaller(Prompt, caller.received().rfind("\x1b[2J")));
    caller.type("q");

    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code) << "the door did not end after the last key";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(MissingInOrder(caller.received(), TwoPages), "") << Printable(caller.received());
    EXPECT_EQ(caller.received().find("Evil\x1b"), std::string::npos);
    EXPECT_EQ(caller.received().find("\x1b[?1049h"), std::string::npos) << "the sysop's screen went to the caller";
    if (door.linePty()) {
        EXPECT_TRUE(door.linePty()->modes().c_lflag & ICANON) << "the caller's line was not given back";
    }
    std::string output = door.doorOutput();
    EXPECT_EQ(output.find(CarrierDropped), std::string::npos) << output;
    EXPECT_EQ(output.find("not available"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Lines, PeerSessionTest,
                         ::testing::Values(SessionCase{Transport::Pty, false}, SessionCase{Transport::Pty, true},
                                           SessionCase{Transport::Tcp, true}, SessionCase{Transport::Listen, false},
                                           SessionCase{Transport::Unix, true},
                                           SessionCase{Transport::Inherited, true},
                                           SessionCase{Transport::Stdio, true},
                                           SessionCase{Transport::StdioTerminal, true}),
                         caseName);

} // namespace
