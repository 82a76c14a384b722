// The real door with its local screen on a terminal of its own (a pty the
// test plays the sysop on) and a caller on TCP: the sysop opens a chat, both
// type, and the caller hangs up in the middle of it. The door ends at once
// and gives the sysop's terminal back as it found it.
#include <gtest/gtest.h>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

constexpr std::string_view F2 = "\x1bOQ";   // as an xterm sends it
constexpr std::string_view EnterAlternateScreen = "\x1b[?1049h";
constexpr std::string_view LeaveAlternateScreen = "\x1b[?1049l";

TEST(PeerTerminalTest, CallerHangsUpInAChatTheDoorEndsAndTheSysopsTerminalIsRestored)
{
    DoorUnderTest door(Transport::Tcp);
    ASSERT_TRUE(door.start(true)) << "the door never took the line";
    PeerEnd& caller = door.caller();
    PeerEnd& sysop = door.sysop();

    ASSERT_TRUE(door.waitForCaller(RipQuery));
    caller.type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(caller.received());
    EXPECT_NE(sysop.received().find(EnterAlternateScreen), std::string::npos) << "the local screen is not drawn";
    termios during = door.sysopPty()->modes();
    EXPECT_FALSE(during.c_lflag & ICANON) << "the sysop's terminal is not in raw mode";

    // F2 at the page prompt: the prompt ends with that key, and the chat
    // opens in the key wait that follows.
    sysop.type(F2);
    ASSERT_TRUE(door.waitForCaller(ChatBanner)) << Printable(caller.received());
    std::size_t chat = caller.received().find(ChatBanner);
    caller.type("hello");
    ASSERT_TRUE(door.waitForCallerText("hello")) << Printable(caller.received().substr(chat));
    sysop.type("wxyz");
    ASSERT_TRUE(door.waitForCallerText("wxyz")) << Printable(caller.received().substr(chat));
    // Each side's typing reaches the caller in its own colour: the caller's
    // yellow, the sysop's light cyan.
    EXPECT_NE(caller.received().find("\x1b[33mhello\x1b[36mwxyz", chat), std::string::npos)
        << Printable(caller.received().substr(chat));

    caller.hangUp();
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code) << "the door still runs after the caller hung up in the chat";
    EXPECT_EQ(*code, 0);

    const std::string& terminal = sysop.received();
    std::size_t entered = terminal.rfind(EnterAlternateScreen);
    std::size_t left = terminal.rfind(LeaveAlternateScreen);
    ASSERT_NE(left, std::string::npos) << "the alternate screen was not left";
    EXPECT_GT(left, entered);
    EXPECT_NE(terminal.find("\x1b[?25h", entered), std::string::npos) << "the cursor was not shown again";
    // The door's last words are printed on the terminal it gave back.
    EXPECT_NE(terminal.find(CarrierDropped, left), std::string::npos) << Printable(terminal.substr(left));
    EXPECT_TRUE(SameTerminalModes(door.sysopPty()->modes(), door.sysopModesAtStart()))
        << "the terminal modes were not put back";
}

} // namespace
