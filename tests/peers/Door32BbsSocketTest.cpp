// The real door under two BBSes' DOOR32.SYS sockets. Synchronet's carries no
// telnet (it decodes the caller's telnet and doubles FFh itself): with
// DOOR32TELNET OFF the stream is plain. WWIV on Linux writes 0 on line 1
// for every caller, the caller's telnet socket on line 2.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/TelnetFilter.h"
#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

constexpr char IAC = '\xff';
// A caller whose name holds FFh (a code page 437 letter), drawn once.
const std::string NameWithFf = std::string("Al") + IAC + "ce Example";

std::string door32Sys(const std::string& commType, const std::string& handle)
{
    return commType + "\n" + handle + "\n38400\nBBS\n17\nTawny Owl\nTawny\n100\n42\n1\n7\n";
}

PeerSetup door32Setup(const std::string& controlFile, const std::string& commType)
{
    PeerSetup setup = StandardSetup();
    setup.callers[0].userName = NameWithFf;
    setup.controlFile = controlFile;
    setup.door32Sys = door32Sys(commType, "3");
    setup.comFromDropFile = true;
    return setup;
}

// Pages through both pages to the end; the door's exit code.
std::optional<int> pageToTheEnd(DoorUnderTest& door)
{
    PeerEnd& caller = door.caller();
    if (!door.waitForCaller(RipQuery) || (caller.type("RIPSCRIP015400"), !door.waitForCaller(Prompt)))
        return std::nullopt;
    caller.type(" ");
    if (!door.waitForCallerText("Evil") || !door.waitForCaller(Prompt, caller.received().rfind("\x1b[2J")))
        return std::nullopt;
    caller.type("q");
    return door.waitExit();
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

} // namespace

TEST(Door32BbsSocketTest, WithDoor32TelnetOffTheSocketCarriesNoTelnetAndEachFfOnce)
{
    // The stand-in for the BBS's end of its loopback pair: whatever the door
    // writes reaches the test as written.
    DoorUnderTest door(Transport::Inherited, door32Setup("BBSTYPE DOOR32\r\nDOOR32TELNET OFF\r\n", "2"));
    ASSERT_TRUE(door.start());
    std::optional<int> code = pageToTheEnd(door);
    ASSERT_TRUE(code) << Printable(door.caller().received());
    EXPECT_EQ(*code, 0);
    // The name is drawn once, its letters coloured one by one: its one FFh
    // is the only one, followed by no telnet command.
    const std::string& stream = door.caller().received();
    EXPECT_EQ(count(stream, std::string(1, IAC)), 1u) << Printable(stream);
    std::size_t ff = stream.find(IAC);
    ASSERT_NE(ff, std::string::npos);
    ASSERT_LT(ff + 1, stream.size());
    EXPECT_LT(static_cast<unsigned char>(stream[ff + 1]), 0xF0) << "a telnet command: " << Printable(stream);
}

TEST(Door32BbsSocketTest, WithoutTheKeywordATelnetSocketSpeaksTelnet)
{
    if (!host::TelnetFilter::Available())
        GTEST_SKIP() << "built without telnet";
    DoorUnderTest door(Transport::InheritedTelnet, door32Setup("BBSTYPE DOOR32\r\n", "2"));
    ASSERT_TRUE(door.start());
    std::optional<int> code = pageToTheEnd(door);
    ASSERT_TRUE(code) << Printable(door.caller().received());
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(door.caller().telnetCommands().empty()) << "the door offered no telnet option";
    EXPECT_EQ(count(door.caller().received(), std::string(1, IAC)), 1u)
        << "the name's FFh, doubled on the line and undone by the caller's telnet";
}

TEST(Door32BbsSocketTest, WwivsLocalCommTypeBesideTheCallersSocketIsARemoteTelnetSession)
{
    if (!host::TelnetFilter::Available())
        GTEST_SKIP() << "built without telnet";
    DoorUnderTest door(Transport::InheritedTelnet, door32Setup("BBSTYPE DOOR32\r\n", "0"));
    ASSERT_TRUE(door.start());
    std::optional<int> code = pageToTheEnd(door);
    ASSERT_TRUE(code) << Printable(door.caller().received()) << door.doorOutput();
    EXPECT_EQ(*code, 0);
    EXPECT_NE(PlainText(door.caller().received()).find("Evil"), std::string::npos);
    EXPECT_FALSE(door.caller().telnetCommands().empty()) << "WWIV's socket carries the caller's telnet";
}
