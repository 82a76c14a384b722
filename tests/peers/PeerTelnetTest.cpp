// A session of the real door on a telnet+tcp: line with a telnet client
// that negotiates: its commands never reach the door as keys, and a screen
// full of 255 bytes reaches the caller intact.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/TelnetFilter.h"
#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

constexpr char IAC = '\xff', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa', SE = '\xf0',
               NOP = '\xf1';
// Options (ECHO is taken by termios).
constexpr char Binary = 0, Echo = 1, SuppressGoAhead = 3, TerminalType = 24, WindowSize = 31;

std::string command(char verb, char option) { return std::string{IAC, verb, option}; }

// What a telnet client says when it connects: it agrees to what servers
// usually offer and proposes its own options.
std::string clientGreeting()
{
    return command(DO, Echo) + command(DO, SuppressGoAhead) + command(WILL, SuppressGoAhead) + command(DO, Binary) +
           command(WILL, Binary) + command(WILL, WindowSize) + std::string{IAC, SB, WindowSize, 0, 80, 0, 25, IAC, SE} +
           command(WILL, TerminalType);
}

// A screen whose art uses byte 255, also right before bytes that would read
// as telnet commands if it went out undoubled.
std::string screenWithByte255()
{
    return std::string("\x1b[2J\x1b[1;1H\x1b[1;33mLAST CALLERS\x1b[0m\r\n") + "\xff\xff\xff " + "A\xff" "B " +
           std::string{'\xff', WILL, Echo} + " " + std::string{'\xff', SB, '\x18'} + " " +
           std::string{'\xff', SE} + " \xff\r\n" + "\x1b[0mEND\x1a";
}

TEST(PeerTelnetTest, NegotiationIsTakenOutOfTheKeysAndByte255ReachesTheCaller)
{
    if (!host::TelnetFilter::Available())
        GTEST_SKIP() << "built without telnet";
    PeerSetup setup = StandardSetup();
    setup.screen = screenWithByte255();
    DoorUnderTest door(Transport::TelnetTcp, setup);
    ASSERT_TRUE(door.start());
    PeerEnd& caller = door.caller();
    caller.type(clientGreeting());

    ASSERT_TRUE(door.waitForCaller(RipQuery)) << Printable(caller.received());
    caller.type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(caller.received());

    std::string screen = setup.screen.substr(0, setup.screen.find('\x1a'));
    EXPECT_NE(caller.received().find(screen), std::string::npos)
        << "the screen arrived as " << Printable(caller.received());

    // Commands alone at the prompt are no key: the page stays.
    caller.type(std::string{IAC, NOP} + command(DONT, Echo) + command(DO, Echo) + std::string{IAC, '\xf9'});
    EXPECT_FALSE(door.waitForCallerText("Evil", 400)) << "a telnet command was taken for a key";
    caller.type(" ");
    ASSERT_TRUE(door.waitForCallerText("Evil"));
    ASSERT_TRUE(door.waitForCaller(Prompt, caller.received().rfind("\x1b[2J")));
    // A 255 the caller types (doubled on the wire) is one key, and the last.
    caller.type(std::string{IAC, IAC});

    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code) << "the door did not end after the last key";
    EXPECT_EQ(*code, 0);
    EXPECT_NE(PlainText(caller.received()).find("BYE"), std::string::npos);
    EXPECT_EQ(door.doorOutput().find(CarrierDropped), std::string::npos);

    // The door negotiated: it offered its options and refused the ones it
    // does not speak.
    const std::vector<std::string>& commands = caller.telnetCommands();
    auto sent = [&](const std::string& c) { return std::find(commands.begin(), commands.end(), c) != commands.end(); };
    EXPECT_TRUE(sent(command(WILL, Echo)));
    EXPECT_TRUE(sent(command(DONT, WindowSize)) || sent(command(DONT, TerminalType)))
        << "our proposals were not answered";
}

} // namespace
