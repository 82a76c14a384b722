// The real door as BBSes start it, with what they really write and pass:
// drop files whose speed line holds the bare speed, the door's directory
// without its closing separator, a caller whose time is up at the prompt,
// a FOSSIL chosen where none is loaded on a listening line; and what the
// sysop is told when RA or the drop file is not where the door looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

// The caller pages through StandardSetup's two pages; the door ends with 0.
void pageThroughTheList(DoorUnderTest& door)
{
    PeerEnd& caller = door.caller();
    ASSERT_TRUE(door.waitForCaller(RipQuery)) << door.doorOutput();
    ASSERT_TRUE(door.waitForCaller(Prompt)) << PlainText(caller.received()) << door.doorOutput();
    caller.type(" ");
    ASSERT_TRUE(door.waitForCallerText("Evil")) << PlainText(caller.received());
    ASSERT_TRUE(door.waitForCaller(Prompt, caller.received().rfind("\x1b[2J")));
    caller.type("q");
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code) << "the door did not end after the last key";
    EXPECT_EQ(*code, 0) << door.doorOutput();
}

std::string crlfLines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

struct DropFileCase {
    const char* bbsType;
    const char* fileName;
    std::string contents;
};

void PrintTo(const DropFileCase& c, std::ostream* os) { *os << c.fileName; }

class DropFileAsWrittenTest : public ::testing::TestWithParam<DropFileCase> {};

// Each text drop file with its speed line holding nothing but the speed, as
// today's BBSes write them, is a remote session on COM1; so is ENiGMA½'s
// DOOR32.SYS, which names no handle (-1) when KESTRIVA_COM1 names the line.
TEST_P(DropFileAsWrittenTest, TheCallerOnTheLineGetsTheList)
{
    PeerSetup setup = StandardSetup();
    setup.controlFile = std::string("BBSTYPE ") + GetParam().bbsType + "\r\nSTATUS ON\r\n";
    DoorUnderTest door(Transport::Stdio, setup);
    std::filesystem::remove(door.installation().root() / "DOOR.SYS");
    door.installation().writeFile(GetParam().fileName, GetParam().contents);
    ASSERT_TRUE(door.start());
    pageThroughTheList(door);
}

INSTANTIATE_TEST_SUITE_P(
    DropFiles, DropFileAsWrittenTest,
    ::testing::Values(
        // As ENiGMA½ writes it for node 1: line 5 "57600", the first word of
        // the name twice, graphics 2 (ANSI colour, counted from 0).
        DropFileCase{"RBBS", "DORINFO1.DEF",
                      crlfLines({"Sample BBS", "sysop", "sysop", "COM1", "57600", "0", "Remote", "Remote",
                                 "Some Town", "2", "30", "546", "-1"})},
        DropFileCase{"DOOR32", "DOOR32.SYS",
                      crlfLines({"2", "-1", "115200", "Sample BBS", "7", "Remote Tester", "remote", "30", "546",
                                 "1", "1"})},
        DropFileCase{"DOORSYS", "DOOR.SYS", testing_support::RemoteCallerDoorSys},
        DropFileCase{"SPITFIRE", "SFDOORS.DAT",
                      crlfLines({"7", "REMOTE TESTER", "REMOTE", "TESTER", "57600", "1", "30", "", "", "TRUE", ""})},
        DropFileCase{"2AM", "JUMPER.DAT",
                      crlfLines({"", "", "", "", "REMOTE", "TESTER", "", "30", "1", "57600", "", "", "", "", "TRUE",
                                 "TRUE"})},
        DropFileCase{"TRIBBS", "TRIBBS.SYS",
                      crlfLines({"1", "REMOTE TESTER", "", "", "", "Y", "30", "", "", "", "1", "1", "57600",
                                 "57600"})},
        DropFileCase{"WWIV", "CHAIN.TXT",
                      crlfLines({"1", "REMOTE TESTER", "", "", "", "", "", "", "", "", "", "", "", "1", "1",
                                 "1800.00", "", "", "", "57600", "1", "", "KESTRIVA SYSOP"})},
        DropFileCase{"PHOENIX", "INFO.BBS",
                      crlfLines({"REMOTE TESTER", "57600", "1", "", "FALSE", "", "30", "TRUE", ""})}),
    [](const auto& info) { return std::string(info.param.fileName).substr(0, std::string(info.param.fileName).find('.')); });

// The door's directory named as BBS door entries name it, without its
// closing separator: a Linux path and a DOS path on a mapped drive.
TEST(DoorDirectoryTest, ADirectoryWithoutItsClosingSeparatorIsTakenAsThatDirectory)
{
    for (bool dosForm : {false, true}) {
        SCOPED_TRACE(dosForm ? "C:\\ form" : "Linux path");
        DoorUnderTest door(Transport::Stdio);
        const std::string root = door.installation().root().string();
        if (dosForm) {
            door.setEnvironment("KESTRIVA_DRIVE_C", door.installation().root().parent_path().string());
            door.setArguments({"C:\\" + door.installation().root().filename().string()});
        } else {
            door.setArguments({root});
        }
        ASSERT_TRUE(door.start());
        pageThroughTheList(door);
        EXPECT_EQ(door.doorOutput().find("I/O error"), std::string::npos) << door.doorOutput();
    }
}

// A caller with no time left who is silent at the first page's prompt: the
// door ends there as a key wait would, with a line end, exit code 0.
TEST(PromptTimeLimitTest, ACallerWithNoTimeLeftIsHandedBackAtThePrompt)
{
    PeerSetup setup = StandardSetup();
    std::string doorSys = setup.doorSys;
    setup.doorSys = doorSys.replace(doorSys.find("\r\n30\r\nGR"), 6, "\r\n0\r\n");
    DoorUnderTest door(Transport::Stdio, setup);
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(RipQuery));
    door.caller().type("RIPSCRIP015400");
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code) << "the prompt held the node without a key: " << PlainText(door.caller().received());
    EXPECT_EQ(*code, 0);
    const std::string& received = door.caller().received();
    EXPECT_NE(received.find(Prompt), std::string::npos) << PlainText(received);
    EXPECT_EQ(received.find("Evil"), std::string::npos);
    EXPECT_EQ(received.substr(received.size() - 2), "\r\n");
}

// FOSSIL in the control file and no FOSSIL loaded, on a line that waits
// for its caller: the message comes at once, before anybody dials in.
TEST(FossilListenTest, AMissingFossilIsToldWithoutWaitingForACaller)
{
    PeerSetup setup = StandardSetup();
    setup.controlFile = "BBSTYPE DOORSYS\r\nFOSSIL\r\n";
    DoorUnderTest door(Transport::Listen, setup);
    door.setEnvironment("KESTRIVA_FOSSIL", "none");
    door.launch();
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code) << "the door waited for a caller: " << door.doorOutput();
    EXPECT_EQ(*code, 0);
    EXPECT_NE(door.doorOutput().find("Fossil was not initialized properly!"), std::string::npos)
        << door.doorOutput();
}

struct MissingRaCase {
    const char* what;
    bool raSet;   // set to a directory without LASTCALL.BBS, else empty
};

void PrintTo(const MissingRaCase& c, std::ostream* os) { *os << c.what; }

class MissingRaTest : public ::testing::TestWithParam<MissingRaCase> {};

TEST_P(MissingRaTest, TheEndMessageSaysWhatWasLookedForWhereAndHowToSetRa)
{
    DoorUnderTest door(Transport::Stdio);
    const std::string wrong = (door.installation().root() / "nowhere").string();
    door.setEnvironment("RA", GetParam().raSet ? wrong : "");
    ASSERT_TRUE(door.start());
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    std::string output = door.doorOutput();
    EXPECT_NE(output.find("I/O error"), std::string::npos) << output;
    EXPECT_NE(output.find("LASTCALL.BBS was not found"), std::string::npos) << output;
    EXPECT_NE(output.find(GetParam().raSet ? "RA is " + wrong + ", so it was looked for as " + wrong + "/LASTCALL.bbs"
                                           : std::string("RA is not set, so it was looked for as /LASTCALL.bbs")),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Set RA to the RemoteAccess directory that holds LASTCALL.BBS"), std::string::npos)
        << output;
}

INSTANTIATE_TEST_SUITE_P(Ra, MissingRaTest,
                         ::testing::Values(MissingRaCase{"Unset", false}, MissingRaCase{"Wrong", true}),
                         [](const auto& info) { return std::string(info.param.what); });

// A drop file that is not there: the local screen keeps the reader's own
// message, and standard error also names the folder it was looked in.
TEST(MissingDropFileTest, TheMessageNamesTheFolderItWasLookedIn)
{
    for (bool withP : {false, true}) {
        SCOPED_TRACE(withP ? "/P" : "current directory");
        PeerSetup setup = StandardSetup();
        DoorUnderTest door(Transport::Stdio, setup);
        testing_support::DoorInstallation& install = door.installation();
        const std::string root = install.root().string();
        std::filesystem::remove(install.root() / "DOOR.SYS");
        std::filesystem::create_directories(install.root() / "node1");
        if (withP)
            door.setArguments({install.dosRoot(), "/P" + root + "/node1"});
        door.launch();
        std::optional<int> code = door.waitExit();
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0);
        std::string output = door.doorOutput();
        EXPECT_NE(output.find("ERROR: Cannot load DOOR.SYS\n"), std::string::npos) << output;
        const std::string where = withP ? " (" + root + "/node1)" : "the current directory, " + root + " ";
        EXPECT_NE(output.find("DOOR.SYS was looked for in " + std::string(withP ? "the /P folder " : "")),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find(where), std::string::npos) << output;
    }
}

// ENiGMA½'s DOOR32.SYS passes no handle: without KESTRIVA_COM1 the door
// ends with the reader's message, and the sysop is told what to set.
TEST(Door32WithoutHandleTest, TheSysopIsToldToNameTheLine)
{
    PeerSetup setup = StandardSetup();
    setup.controlFile = "BBSTYPE DOOR32\r\n";
    setup.door32Sys = "2\r\n-1\r\n115200\r\nSample BBS\r\n7\r\nRemote Tester\r\nremote\r\n30\r\n546\r\n1\r\n1\r\n";
    setup.comFromDropFile = true;
    DoorUnderTest door(Transport::Inherited, setup);
    door.launch();
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    std::string output = door.doorOutput();
    EXPECT_NE(output.find("ERROR: DOOR32.SYS line 2: -1 is not an open descriptor\n"), std::string::npos) << output;
    EXPECT_NE(output.find("needs the caller's line named: KESTRIVA_COM1=stdio"), std::string::npos) << output;
}

} // namespace
