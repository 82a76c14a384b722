// Sessions of the real door started by a DOOR32.SYS, as a BBS that runs
// native doors starts them: no KESTRIVA_COM1, the caller's connection
// inherited as descriptor 3 and named on the file's second line.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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
    // No handle passed: a true local session, though a line is inherited.
    DoorUnderTest door(Transport::Inherited, door32Setup("0", "-1"));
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

namespace {

// The handle lines of the runs below end with the drop-file error: its text
// after "ERROR: DOOR32.SYS line 2: ", for one run of each.
struct RefusedHandle {
    const char* name;
    std::string handleLine;      // DOOR32.SYS line 2 ("missing": the file ends after line 1)
    std::function<void()> setUp; // in the door's process before it starts: descriptors to hand it
    std::string message;
};

constexpr int HandedDescriptor = 5;

// The door is handed descriptor 5 as made by open (a path) or by a step.
std::function<void()> handing(int (*make)())
{
    return [make] {
        int made = make();
        ::dup2(made, HandedDescriptor);
        ::fcntl(HandedDescriptor, F_SETFD, 0);
    };
}

int listeningSocket()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 1);
    return fd;
}

int readEndOfAPipe()
{
    int ends[2];
    ::pipe(ends);
    return ends[0];
}

int nullDevice() { return ::open("/dev/null", O_RDWR); }
int aDirectory() { return ::open("/", O_RDONLY | O_DIRECTORY); }

// Every run at once: each ends after the error's pause.
void expectRefusals(const std::vector<RefusedHandle>& cases)
{
    std::vector<std::unique_ptr<DoorUnderTest>> doors;
    for (const RefusedHandle& c : cases) {
        PeerSetup setup = door32Setup("2", c.handleLine);
        if (c.handleLine == "missing")
            setup.door32Sys = "2\r\n";
        doors.push_back(std::make_unique<DoorUnderTest>(Transport::Inherited, setup));
        if (c.setUp)
            doors.back()->beforeExec(c.setUp);
        doors.back()->launch();
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::optional<int> code = doors[i]->waitExit();
        ASSERT_TRUE(code) << cases[i].name << ": the door runs on";
        EXPECT_EQ(*code, 0) << cases[i].name;
        std::string expected = "ERROR: DOOR32.SYS line 2: " + cases[i].message;
        EXPECT_NE(doors[i]->doorOutput().find(expected), std::string::npos)
            << cases[i].name << ": " << Printable(doors[i]->doorOutput());
        EXPECT_EQ(doors[i]->doorOutput().find(CarrierDropped), std::string::npos) << cases[i].name;
    }
}

} // namespace

TEST(Door32SessionTest, AnUnreadableHandleLineOrAHandleThatIsNoConnectionIsRefusedNamingWhatIsWrong)
{
    std::string handed = std::to_string(HandedDescriptor);
    expectRefusals({
        {"Empty", "", {}, "no descriptor number"},
        {"Missing", "missing", {}, "no descriptor number"},
        {"NotANumber", "abc", {}, "\"abc\" is not a descriptor number"},
        {"TooLarge", "99999999999", {}, "\"99999999999\" is not a descriptor number"},
        {"ListeningSocket", handed, handing(listeningSocket), handed + " is a listening socket, not a connection"},
        {"Directory", handed, handing(aDirectory), handed + " is a directory, not a connection"},
        {"DevNull", handed, handing(nullDevice), handed + " is a device that is not a terminal, not a connection"},
        {"WrongEndOfAPipe", handed, handing(readEndOfAPipe), handed + " is one end of a pipe, not a connection"},
    });
}

// The door's own descriptors come after the inherited ones 0 to 3: its
// signal pipe, DOOR32.SYS while it is read, the sysop's /dev/tty (standard
// output is not the terminal). None of them is ever taken for the line.
TEST(Door32SessionTest, AHandleNamingOneOfTheDoorsOwnDescriptorsIsRefused)
{
    constexpr int FirstOwn = 4, LastTried = 9;
    std::vector<std::unique_ptr<DoorUnderTest>> doors;
    for (int handle = FirstOwn; handle <= LastTried; ++handle) {
        doors.push_back(std::make_unique<DoorUnderTest>(Transport::Inherited, door32Setup("2", std::to_string(handle))));
        doors.back()->beforeExec([] {
            int nothing = ::open("/dev/null", O_WRONLY);
            ::dup2(nothing, STDOUT_FILENO);
            ::close(nothing);
        });
        doors.back()->launch(true);
    }
    bool ownRefused = false;
    for (int handle = FirstOwn; handle <= LastTried; ++handle) {
        DoorUnderTest& door = *doors[static_cast<std::size_t>(handle - FirstOwn)];
        std::optional<int> code = door.waitExit();
        ASSERT_TRUE(code) << "handle " << handle << " was taken for the caller's line";
        EXPECT_EQ(*code, 0);
        std::string prefix = "ERROR: DOOR32.SYS line 2: " + std::to_string(handle) + " is ";
        std::string output = PlainText(door.sysop().received());
        EXPECT_NE(output.find(prefix), std::string::npos) << Printable(output);
        ownRefused |= output.find(prefix + "the door's own descriptor, not one it was started with") != std::string::npos;
    }
    EXPECT_TRUE(ownRefused) << "no handle named one of the door's own descriptors";
}

// Handed descriptor 7 alone (3 to 6 closed): every descriptor the door
// opens itself is numbered above it and closed when a program is started.
TEST(Door32SessionTest, TheDoorsOwnDescriptorsAreCloseOnExecAndAboveTheInheritedOnes)
{
    constexpr int Handed = 7;
    DoorUnderTest door(Transport::Inherited, door32Setup("1", std::to_string(Handed)));
    door.beforeExec([] {
        ::dup2(3, Handed);
        ::close(3);
    });
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
    std::string fds = "/proc/" + std::to_string(door.pid()) + "/fd";
    std::vector<int> own;
    for (const auto& entry : std::filesystem::directory_iterator(fds)) {
        int fd = std::stoi(entry.path().filename().string());
        if (fd > 2 && fd != Handed)
            own.push_back(fd);
    }
    EXPECT_FALSE(own.empty()) << "the door has no descriptor of its own";
    for (int fd : own) {
        EXPECT_GT(fd, Handed) << "descriptor " << fd << " of the door's own";
        std::ifstream info("/proc/" + std::to_string(door.pid()) + "/fdinfo/" + std::to_string(fd));
        std::string field, flags;
        while (info >> field && field != "flags:") {
        }
        info >> flags;
        EXPECT_TRUE(std::stoul(flags, nullptr, 8) & O_CLOEXEC) << "descriptor " << fd << " flags " << flags;
    }
    door.caller().hangUp();
    EXPECT_TRUE(door.waitExit());
}

// A BBS that runs the door on its caller's terminal and names standard
// input or output in DOOR32.SYS: the sysop's screen never goes there.
class Door32StandardHandleTest : public ::testing::TestWithParam<int> {};

TEST_P(Door32StandardHandleTest, TheCallersTerminalGetsNoLocalScreen)
{
    DoorUnderTest door(Transport::StdioTerminal, door32Setup("1", std::to_string(GetParam())));
    ASSERT_TRUE(door.start()) << "the door never took the line";
    std::optional<int> code = pageToTheEnd(door);
    ASSERT_TRUE(code) << Printable(door.caller().received());
    EXPECT_EQ(*code, 0);
    EXPECT_NE(PlainText(door.caller().received()).find("Alice Example"), std::string::npos);
    EXPECT_EQ(door.caller().received().find("\x1b[?1049h"), std::string::npos)
        << "the sysop's screen went to the caller: " << Printable(door.caller().received());
    EXPECT_EQ(PlainText(door.caller().received()).find("TAWNY OWL"), std::string::npos) << "the status line went to the caller";
}

INSTANTIATE_TEST_SUITE_P(Handles, Door32StandardHandleTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "Handle" + std::to_string(info.param); });

// Comm type 0 (no handle passed), or one that is neither serial nor telnet:
// the sysop at the keyboard. With no keyboard at all the door ends at once,
// as a /L logon does.
class Door32LocalWithoutKeyboardTest : public ::testing::TestWithParam<const char*> {};

TEST_P(Door32LocalWithoutKeyboardTest, EndsAtOnceLikeALocalLogon)
{
    DoorUnderTest door(Transport::Inherited, door32Setup(GetParam(), "-1"));
    door.beforeExec([] { ::setsid(); });   // no controlling terminal either
    door.launch();
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code) << "the door waits for keys nobody can type";
    EXPECT_EQ(*code, 1);
    EXPECT_NE(door.doorOutput().find("there is none: no terminal"), std::string::npos) << Printable(door.doorOutput());
}

INSTANTIATE_TEST_SUITE_P(CommTypes, Door32LocalWithoutKeyboardTest, ::testing::Values("0", "5"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string("CommType") + info.param; });

namespace {

// A caller whose name holds FFh (a code page 437 letter), drawn once, under
// the given control file.
const std::string NameWithFf = std::string("Al") + IAC + "ce Example";

PeerSetup ffCallerSetup(const std::string& controlFile, const std::string& commType)
{
    PeerSetup setup = door32Setup(commType);
    setup.callers[0].userName = NameWithFf;
    setup.controlFile = controlFile;
    return setup;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

} // namespace

// Synchronet's DOOR32.SYS socket carries no telnet (Synchronet decodes the
// caller's telnet and doubles FFh itself): with DOOR32TELNET OFF the door's
// stream is plain. WWIV on Linux writes 0 on line 1 for every caller, the
// caller's telnet socket on line 2.
TEST(Door32SessionTest, WithDoor32TelnetOffTheSocketCarriesNoTelnetAndEachFfOnce)
{
    // The stand-in for the BBS's end of its loopback pair: whatever the door
    // writes reaches the test as written.
    DoorUnderTest door(Transport::Inherited, ffCallerSetup("BBSTYPE DOOR32\r\nDOOR32TELNET OFF\r\n", "2"));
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

TEST(Door32SessionTest, WithoutTheKeywordATelnetSocketSpeaksTelnet)
{
    if (!host::TelnetFilter::Available())
        GTEST_SKIP() << "built without telnet";
    DoorUnderTest door(Transport::InheritedTelnet, ffCallerSetup("BBSTYPE DOOR32\r\n", "2"));
    ASSERT_TRUE(door.start());
    std::optional<int> code = pageToTheEnd(door);
    ASSERT_TRUE(code) << Printable(door.caller().received());
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(door.caller().telnetCommands().empty()) << "the door offered no telnet option";
    EXPECT_EQ(count(door.caller().received(), std::string(1, IAC)), 1u)
        << "the name's FFh, doubled on the line and undone by the caller's telnet";
}

TEST(Door32SessionTest, WwivsLocalCommTypeBesideTheCallersSocketIsARemoteTelnetSession)
{
    if (!host::TelnetFilter::Available())
        GTEST_SKIP() << "built without telnet";
    DoorUnderTest door(Transport::InheritedTelnet, ffCallerSetup("BBSTYPE DOOR32\r\n", "0"));
    ASSERT_TRUE(door.start());
    std::optional<int> code = pageToTheEnd(door);
    ASSERT_TRUE(code) << Printable(door.caller().received()) << door.doorOutput();
    EXPECT_EQ(*code, 0);
    EXPECT_NE(PlainText(door.caller().received()).find("Evil"), std::string::npos);
    EXPECT_FALSE(door.caller().telnetCommands().empty()) << "WWIV's socket carries the caller's telnet";
}
