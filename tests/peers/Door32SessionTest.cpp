// Sessions of the real door started by a DOOR32.SYS, as a BBS that runs
// native doors starts them: no KESTRIVA_COM1, the caller's connection
// inherited as descriptor 3 and named on the file's second line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/TelnetFilter.h"
#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

constexpr char IAC = '\xff', WILL = '\xfb', DO = '\xfd', DONT = '\xfe';
constexpr char Echo = 1, WindowSize = 31;

// The status line shows the node, some spaces, then the minutes left as
// MM:SS with MM one of the given prefixes (the clock may have ticked once).
bool showsNodeAndMinutes(const std::string& screen, const std::string& node,
                         const std::vector<std::string>& minutes)
{
    for (size_t at = screen.find(node); at != std::string::npos; at = screen.find(node, at + 1)) {
        size_t time = at + node.size();
        if (time >= screen.size() || screen[time] != ' ')
            continue;
        while (time < screen.size() && screen[time] == ' ')
            ++time;
        for (const std::string& prefix : minutes) {
            if (screen.compare(time, prefix.size(), prefix) != 0)
                continue;
            size_t seconds = time + prefix.size();
            if (seconds + 1 < screen.size() && screen[seconds] >= '0' && screen[seconds] <= '5' &&
                screen[seconds + 1] >= '0' && screen[seconds + 1] <= '9')
                return true;
        }
    }
    return false;
}

std::string command(char verb, char option) { return std::string{IAC, verb, option}; }

// Comm type, handle, speed, BBS, user record, name, handle name, security,
// minutes (42), emulation (ANSI), node (7).
std::string door32Sys(const std::string& commType, const std::string& handle = "3")
{
    return commType + "\r\n" + handle + "\r\n115200\r\nOwl BBS 1.0\r\n17\r\nTawny Owl\r\nTawny\r\n100\r\n42\r\n1\r\n7\r\n";
}

PeerSetup door32Setup(const std::string& commType, const std::string& handle = "3")
{
    PeerSetup setup = StandardSetup();
    setup.controlFile = "BBSTYPE DOOR32\r\nSTATUS ON\r\n";
    setup.door32Sys = door32Sys(commType, handle);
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

bool receivedWithin(int fd, std::string_view expected, int ms)
{
    std::string got;
    while (got.size() < expected.size()) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, ms) <= 0)
            return false;
        char buffer[256];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got == expected;
}

} // namespace

TEST(Door32SessionTest, ATelnetSocketFromTheDropFileCarriesTheWholeSession)
{
    if (!host::TelnetFilter::Available())
        GTEST_SKIP() << "built without telnet";
    PeerSetup setup = door32Setup("2");
    setup.keepDoorEnd = true;
    DoorUnderTest door(Transport::InheritedTelnet, setup);
    int flagsBefore = ::fcntl(door.doorEnd(), F_GETFL);
    ASSERT_TRUE(door.start(true));
    door.caller().type(command(DO, Echo) + command(WILL, WindowSize));

    std::optional<int> code = pageToTheEnd(door);
    ASSERT_TRUE(code) << Printable(door.caller().received());
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(MissingInOrder(door.caller().received(), {std::string(ScreenTitle), "MORE", "BYE"}), "")
        << Printable(door.caller().received());
    EXPECT_NE(PlainText(door.caller().received()).find("Alice Example"), std::string::npos);

    // The door spoke telnet: it offered its options and refused ours.
    const std::vector<std::string>& commands = door.caller().telnetCommands();
    auto sent = [&](const std::string& c) { return std::find(commands.begin(), commands.end(), c) != commands.end(); };
    EXPECT_TRUE(sent(command(WILL, Echo)));
    EXPECT_TRUE(sent(command(DONT, WindowSize)));

    // Node and time on the sysop's status line come from the file.
    std::string local = PlainText(door.doorOutput());
    EXPECT_NE(local.find("TAWNY OWL"), std::string::npos);
    EXPECT_TRUE(showsNodeAndMinutes(local, "Node 7", {"41:", "42:"})) << Printable(door.doorOutput());
    EXPECT_EQ(local.find("not available"), std::string::npos) << local;

    // The connection is the BBS's again, open both ways, its flags as found.
    EXPECT_FALSE(door.caller().endSeen()) << "the door shut the connection down";
    EXPECT_EQ(::fcntl(door.doorEnd(), F_GETFL), flagsBefore);
    door.caller().type("back at the BBS");
    EXPECT_TRUE(receivedWithin(door.doorEnd(), "back at the BBS", 2000));
    ASSERT_EQ(::write(door.doorEnd(), "menu", 4), 4);
    EXPECT_TRUE(door.waitForCaller("menu", 0, 2000));
}

TEST(Door32SessionTest, ASerialHandleIsAPlainLine)
{
    DoorUnderTest door(Transport::Inherited, door32Setup("1"));
    ASSERT_TRUE(door.start());
    std::optional<int> code = pageToTheEnd(door);
    ASSERT_TRUE(code) << Printable(door.caller().received());
    EXPECT_EQ(*code, 0);
    EXPECT_NE(PlainText(door.caller().received()).find("Alice Example"), std::string::npos);
    EXPECT_EQ(door.caller().received().find('\xff'), std::string::npos) << "telnet on a plain line";
}

TEST(Door32SessionTest, CommTypeZeroIsALocalSession)
{
    DoorUnderTest door(Transport::Inherited, door32Setup("0"));
    door.launch(true);
    ASSERT_TRUE(door.waitUntil([&] { return PlainText(door.sysop().received()).find("MORE") != std::string::npos; }))
        << PlainText(door.sysop().received());
    door.sysop().type(" ");
    ASSERT_TRUE(door.waitUntil([&] { return PlainText(door.sysop().received()).find("Nowhere") != std::string::npos; }))
        << Printable(door.sysop().received());
    door.sysop().type("q");
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(door.caller().received(), "") << "a local session sent to the handle";
}

TEST(Door32SessionTest, AHandleThatIsNotOpenEndsTheDoorNamingFileAndLine)
{
    DoorUnderTest door(Transport::Inherited, door32Setup("2", "9"));
    door.launch();
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_NE(door.doorOutput().find("ERROR: DOOR32.SYS line 2: 9 is not an open descriptor"), std::string::npos)
        << door.doorOutput();
}

TEST(Door32SessionTest, TheSysopsSettingOfThePortWinsAndLowerCaseFileIsFound)
{
    PeerSetup setup = door32Setup("2", "9");
    setup.comFromDropFile = false;   // KESTRIVA_COM1=fd:3
    std::string file = setup.door32Sys;
    setup.door32Sys.clear();
    DoorUnderTest door(Transport::Inherited, setup);
    door.installation().writeFile("door32.sys", file);
    ASSERT_TRUE(door.start());
    std::optional<int> code = pageToTheEnd(door);
    ASSERT_TRUE(code) << door.doorOutput();
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(door.caller().received().find('\xff'), std::string::npos) << "the file's telnet won over fd:3";
}
