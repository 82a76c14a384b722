// The real door with KESTRIVA_COM1_UTF8 set, its caller played through an
// independent terminal emulator (pyte) that reads UTF-8: at every page and
// at the end of a whole session its screen is, glyph for glyph and colour
// for colour, the screen of a caller whose terminal reads code page 437
// (Python's own codec) from a session without the setting. The caller's
// UTF-8 keys reach the door as code page 437 bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/TelnetFilter.h"
#include "tests/host/PyteScreen.h"
#include "tests/support/PeerHarness.h"

namespace {

using namespace peers;
using host_test::PlayThroughPyte;
using host_test::PyteEncoding;
using host_test::PyteScreen;

constexpr std::string_view F2 = "\x1bOQ";
constexpr std::string_view ClearScreen = "\x1b[2J";

// The standard installation with code page 437 art around the list and
// callers whose names and towns have accented letters.
PeerSetup artSetup()
{
    PeerSetup setup = StandardSetup();
    setup.screen = "\x1b[2J\x1b[1;1H\x1b[1;34m\xC9" + std::string(40, '\xCD') + "\xBB" +
                   "\x1b[2;1H\xBA\x1b[1;33mLAST CALLERS \x1b[0;36m\xB0\xB1\xB2\xDB G\x94teborg \x9B\xF8\xAB\xE1"
                   "\x1b[1;34m\xBA"
                   "\x1b[12;1H\x1b[0;32m\xC0\xC4\xC4\xD9 \x1b[5;35m\xFE blinking \x10\x11\x1b[0m\x1a";
    setup.callers = {
        {"Jos\x82 M\x81ller", "", "K\x94ln", 14400, 12, "10:01", "10:31", 0},
        {"\x8Esa \x99rn", "", "\x8F" "rhus", 0, 1, "11:00", "11:05", 0},
        {"Ren\x82\x65", "", "Z\x81rich \xAB\xAC", 2400, 3, "12:00", "12:30", 0},
    };
    return setup;
}

struct Session {
    std::string stream;
    std::string doorOutput;
    std::optional<int> exitCode;
};

// A whole session: both pages answered with Enter, to the end.
Session runSession(const std::vector<std::pair<std::string, std::string>>& settings,
                   Transport transport = Transport::Inherited, PeerSetup setup = artSetup())
{
    DoorUnderTest door(transport, setup);
    for (const auto& [name, value] : settings)
        door.setEnvironment(name, value);
    Session session;
    if (!door.start()) {
        ADD_FAILURE() << "the door never took the line";
        return session;
    }
    PeerEnd& caller = door.caller();
    for (int page = 1; page <= 2; ++page) {
        std::size_t from = page == 1 ? 0 : caller.received().rfind(ClearScreen);
        EXPECT_TRUE(door.waitForCaller(Prompt, from)) << "page " << page << ": " << Printable(caller.received());
        std::size_t seen = caller.received().size();
        caller.type("\r");
        if (page == 1) {
            EXPECT_TRUE(door.waitForCaller(ClearScreen, seen)) << Printable(caller.received());
        }
    }
    session.exitCode = door.waitExit();
    session.stream = caller.received();
    session.doorOutput = door.doorOutput();
    return session;
}

// The stream up to each page break (the screen the caller had when it
// turned the page) and the whole of it.
std::vector<std::string> pageEnds(const std::string& stream)
{
    std::vector<std::string> ends;
    std::size_t first = stream.find(ClearScreen);
    for (std::size_t at = stream.find(ClearScreen, first + 1); at != std::string::npos;
         at = stream.find(ClearScreen, at + 1))
        if (at > first + ClearScreen.size() + 8)   // the screen file clears once more right after the door
            ends.push_back(stream.substr(0, at));
    ends.push_back(stream);
    return ends;
}

std::string describeCell(const host_test::PyteCell& cell)
{
    return "U+" + std::to_string(static_cast<unsigned long>(cell.glyph)) + " " + cell.foreground + "/" +
           cell.background + (cell.blink ? " blink" : "");
}

TEST(Utf8CallerTest, AUtf8CallerSeesTheScreenOfACodePage437CallerAtEveryPage)
{
    Session cp437 = runSession({});
    Session utf8 = runSession({{"KESTRIVA_COM1_UTF8", "1"}});
    ASSERT_EQ(cp437.exitCode, 0);
    ASSERT_EQ(utf8.exitCode, 0);
    EXPECT_NE(utf8.stream.find("╔════"), std::string::npos) << Printable(utf8.stream);
    EXPECT_EQ(cp437.stream.find("╔"), std::string::npos);

    std::vector<std::string> expected = pageEnds(cp437.stream), seen = pageEnds(utf8.stream);
    ASSERT_EQ(seen.size(), 3u) << "two page breaks and the end";
    ASSERT_EQ(expected.size(), seen.size());
    for (std::size_t page = 0; page < seen.size(); ++page) {
        PyteScreen want = PlayThroughPyte({expected[page]}, 80, 25, PyteEncoding::Cp437);
        PyteScreen got = PlayThroughPyte({seen[page]}, 80, 25, PyteEncoding::Utf8);
        int differences = 0;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                const host_test::PyteCell& a = want.at(column, row);
                const host_test::PyteCell& b = got.at(column, row);
                bool same = a.glyph == b.glyph && a.foreground == b.foreground && a.background == b.background &&
                            a.blink == b.blink;
                if (!same && ++differences <= 5)
                    ADD_FAILURE() << "screen " << page + 1 << " at " << column << "," << row << ": code page 437 "
                                  << describeCell(a) << ", UTF-8 " << describeCell(b);
            }
        EXPECT_EQ(differences, 0) << "screen " << page + 1;
        EXPECT_EQ(got.cursorColumn, want.cursorColumn);
        EXPECT_EQ(got.cursorRow, want.cursorRow);
    }
    // Something of every kind made it to the screen.
    PyteScreen last = PlayThroughPyte({seen.back()}, 80, 25, PyteEncoding::Utf8);
    EXPECT_EQ(last.at(1, 1).glyph, U'╔');
    EXPECT_EQ(last.at(17, 2).glyph, U'▓');
    EXPECT_EQ(last.at(21, 2).glyph, U'ö');
    EXPECT_TRUE(last.at(6, 12).blink);
    EXPECT_EQ(last.at(6, 12).glyph, U'■');
    EXPECT_EQ(last.at(4, 3).glyph, U'é') << "the name of the caller on the last page";
}

TEST(Utf8CallerTest, WithoutTheSettingOrWithOneThatCannotBeReadTheBytesAreCodePage437)
{
    Session unset = runSession({});
    Session off = runSession({{"KESTRIVA_COM1_UTF8", "0"}});
    Session unreadable = runSession({{"KESTRIVA_COM1_UTF8", "yes"}});
    ASSERT_EQ(unset.exitCode, 0);
    const std::string expected = testing_support::WithPromptRunsFolded(unset.stream);
    EXPECT_EQ(testing_support::WithPromptRunsFolded(off.stream), expected);
    EXPECT_EQ(testing_support::WithPromptRunsFolded(unreadable.stream), expected);
    EXPECT_NE(unreadable.doorOutput.find("KESTRIVA_COM1_UTF8=yes is not 0 or 1; 0 taken"), std::string::npos)
        << unreadable.doorOutput;
}

TEST(Utf8CallerTest, TheSettingHoldsForADoor32SysSocketAndForStandardInputAndOutput)
{
    PeerSetup door32 = artSetup();
    door32.controlFile = "BBSTYPE DOOR32\r\nSTATUS ON\r\n";
    door32.door32Sys = "2\r\n3\r\n115200\r\nOwl BBS 1.0\r\n17\r\nTawny Owl\r\nTawny\r\n100\r\n42\r\n1\r\n7\r\n";
    door32.comFromDropFile = true;
    struct Case {
        const char* what;
        Transport transport;
        PeerSetup setup;
    };
    const Case cases[] = {
        {"a telnet socket named by DOOR32.SYS", Transport::InheritedTelnet, door32},
        {"standard input and output", Transport::Stdio, artSetup()},
    };
    for (const Case& c : cases) {
        if (c.transport == Transport::InheritedTelnet && !host::TelnetFilter::Available())
            continue;
        Session session = runSession({{"KESTRIVA_COM1_UTF8", "1"}}, c.transport, c.setup);
        EXPECT_EQ(session.exitCode, 0) << c.what;
        EXPECT_NE(session.stream.find("╔════"), std::string::npos) << c.what << ": " << Printable(session.stream);
        EXPECT_NE(PlainText(session.stream).find("José Müller"), std::string::npos) << c.what;
    }
}

TEST(Utf8CallerTest, TheCallersUtf8KeysReachTheDoorAsCodePage437)
{
    DoorUnderTest door(Transport::Tcp, artSetup());
    door.setEnvironment("KESTRIVA_COM1_UTF8", "1");
    ASSERT_TRUE(door.start(true)) << "the door never took the line";
    PeerEnd& caller = door.caller();
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(caller.received());
    door.sysop().type(F2);
    ASSERT_TRUE(door.waitForCaller(ChatBanner)) << Printable(caller.received());
    // In the chat the door writes each key it reads back to both screens:
    // é and ╔ are bytes of the code page and come back as themselves, the
    // euro sign is not and comes back as "?".
    caller.type("é╔€");
    EXPECT_TRUE(door.waitForCallerText("é╔?")) << Printable(caller.received());
    caller.hangUp();
    EXPECT_EQ(door.waitExit(PromptExitMs), 0);
}

} // namespace
