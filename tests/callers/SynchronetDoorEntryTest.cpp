// The README's Synchronet door entry, run as Synchronet runs a command line
// without "Use Shell": the line split on spaces and executed directly, %N the
// node's directory, %H the caller's socket, %# the node, the drop file
// written as Synchronet writes it (LF line ends) and the control file the
// README gives. The socket is a stand-in for Synchronet's loopback pair,
// which carries no telnet: the caller must get no telnet command and each
// FFh of the screen once, and the call must be in the list the door shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/callers/CallersProgram.h"
#include "tests/support/HostFiles.h"
#include "tests/support/PeerHarness.h"

using namespace callers_test;
using namespace peers;
using testing_support::JoinLines;
namespace fs = std::filesystem;

namespace {

constexpr int Node = 3;
constexpr int SocketHandle = 3;   // where the harness puts the door's end of the pair

std::vector<std::string> readmeLines()
{
    std::ifstream in(std::string(KESTRIVA_SOURCE_DIR) + "/README.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string withoutIndent(const std::string& line) { return line.substr(line.find_first_not_of(' ')); }

// The README's Synchronet command line: the indented line that runs
// /usr/bin/env with the socket.
std::string readmeCommandLine()
{
    for (const std::string& line : readmeLines())
        if (line.rfind("    /usr/bin/env KESTRIVA_COM1=fd:%H", 0) == 0)
            return withoutIndent(line);
    return {};
}

// The indented block after the line that names Synchronet's KESTRIVA.CTL.
std::vector<std::string> readmeControlFile()
{
    std::vector<std::string> lines = readmeLines(), block;
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find("/sbbs/xtrn/lastcall/KESTRIVA.CTL`:") == std::string::npos)
        ++i;
    for (i += 2; i < lines.size() && lines[i].rfind("    ", 0) == 0; ++i)
        block.push_back(withoutIndent(lines[i]));
    return block;
}

std::vector<std::string> splitOnSpaces(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Synchronet's letters (case-blind) and the README's paths, as this test's.
std::string expanded(std::string word, const std::string& nodeDirectory, const std::string& doorDirectory,
                     const std::string& list)
{
    auto replace = [&word](const std::string& from, const std::string& to) {
        for (std::size_t at = word.find(from); at != std::string::npos; at = word.find(from, at + to.size()))
            word.replace(at, from.size(), to);
    };
    replace("/usr/local/bin/kestriva", std::string(KESTRIVA_BUILD_DIR) + "/kestriva");
    replace("/sbbs/xtrn/lastcall", doorDirectory);
    replace("/sbbs/data/LASTCALL.BBS", list);
    replace("%N", nodeDirectory);
    replace("%n", nodeDirectory);
    replace("%H", std::to_string(SocketHandle));
    replace("%h", std::to_string(SocketHandle));
    replace("%#", std::to_string(Node));
    return word;
}

// DOOR32.SYS as xtrn_sec.cpp writes it for a socket door.
std::string synchronetDoor32Sys()
{
    return JoinLines({"2", std::to_string(SocketHandle), "38400", "Synchronet BBS for Linux  Version 3.22a", "17",
                    "Tawny Owl", "Tawny Owl", "50", "42", "1", std::to_string(Node)}, "\n");
}

// DOOR.SYS, the 52-line kind: 1 the port, 2 and 5 the speed, 4 the node, 10
// the alias, 11 the location in code page 437, 16 the logons (at most
// 32767), 19 minutes, 20 GR, 36 the chat handle.
std::string synchronetDoorSys()
{
    std::vector<std::string> lines(52);
    lines[0] = "COM1:";
    lines[1] = "38400";
    lines[2] = "8";
    lines[3] = std::to_string(Node);
    lines[4] = "38400";
    for (int i = 5; i <= 8; ++i)
        lines[static_cast<std::size_t>(i)] = "Y";
    lines[9] = "Tawny Owl";
    lines[10] = "Z\x81rich";
    lines[11] = lines[12] = "555-0100";
    lines[14] = "50";
    lines[15] = "27";
    lines[16] = "01/04/27";
    lines[17] = "2520";
    lines[18] = "42";
    lines[19] = "GR";
    lines[20] = "24";
    lines[35] = "Tawny";
    return JoinLines(lines, "\n");
}

struct SynchronetDropFile {
    const char* name;
    const char* bbsType;       // BBSTYPE, in place of the README's DOORSYS
    std::string (*contents)();
    std::string city;
    int32_t calls;
};

// Every telnet command begins with FFh, and a doubled FFh is two: the FFh
// bytes the caller got, against the screen's own.
std::size_t ffBytes(const std::string& bytes)
{
    std::size_t count = 0;
    for (unsigned char c : bytes)
        count += c == 0xFF;
    return count;
}

void PrintTo(const SynchronetDropFile& value, std::ostream* out) { *out << value.name; }

} // namespace

class SynchronetDoorEntryTest : public ::testing::TestWithParam<SynchronetDropFile> {};

TEST_P(SynchronetDoorEntryTest, TheReadmeCommandLineRunsWithoutAShell)
{
    const SynchronetDropFile& dropFile = GetParam();
    std::string commandLine = readmeCommandLine();
    ASSERT_FALSE(commandLine.empty()) << "no Synchronet command line in the README";
    for (const char* needsShell : {"<", ">", "|", ";", "\"", "&&", "export "})
        EXPECT_EQ(commandLine.find(needsShell), std::string::npos) << needsShell << " needs Synchronet's shell";
    std::vector<std::string> control = readmeControlFile();
    ASSERT_FALSE(control.empty()) << "no Synchronet KESTRIVA.CTL in the README";

    testing_support::ScratchDirectory data("synchronet-data", "/tmp");
    std::string list = data.file("LASTCALL.BBS");
    ASSERT_EQ(RunCallers({"--file", list, "add", "--name", "Earlier Caller", "--node", "1"}).exitCode, 0);

    PeerSetup setup = testing_support::RemoteCallerSetup();
    setup.config.FirstRow = 2;
    setup.config.LastRow = 22;
    setup.comFromDropFile = true;
    // Two FFh bytes in the art: each must reach the caller once.
    setup.screen = "\x1b[2JOwls \xFF\xFF here\r\n";
    DoorUnderTest door(Transport::Inherited, setup);
    std::string root = door.installation().root().string();
    std::string nodeDirectory = root + "/node" + std::to_string(Node) + "/";
    fs::create_directories(nodeDirectory);
    testing_support::WriteHostFile(nodeDirectory + dropFile.name, dropFile.contents());

    std::string controlText;
    for (std::string line : control) {
        if (line.rfind("BBSTYPE ", 0) == 0)
            line = std::string("BBSTYPE ") + dropFile.bbsType;
        controlText += expanded(line, nodeDirectory, root, list) + "\r\n";
    }
    door.installation().writeControlFile(controlText);

    std::vector<std::string> argv;
    for (const std::string& word : splitOnSpaces(commandLine))
        argv.push_back(expanded(word, nodeDirectory, root, list));
    ASSERT_EQ(argv.front(), "/usr/bin/env");
    door.setProgram(argv.front());
    door.setArguments({argv.begin() + 1, argv.end()});
    ASSERT_TRUE(door.start());

    PeerEnd& caller = door.caller();
    ASSERT_TRUE(door.waitForCaller(RipQuery)) << PlainText(caller.received());
    caller.type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCaller(Prompt)) << PlainText(caller.received());
    caller.type("q");
    ASSERT_EQ(door.waitExit(), 0) << door.doorOutput();

    std::string received = caller.received();
    EXPECT_EQ(ffBytes(received), 2u) << "telnet, or FFh doubled, on Synchronet's socket";
    EXPECT_NE(received.find("\xFF\xFF here"), std::string::npos);
    std::string seen = PlainText(received);
    std::size_t row = seen.rfind("Tawny Owl");
    ASSERT_NE(row, std::string::npos) << seen;
    EXPECT_LT(seen.find("Earlier Caller"), row) << seen;

    std::vector<LastCallRecord> records = RecordsOf(list);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].UserName, "Tawny Owl");
    EXPECT_EQ(records[1].LineNumber, Node);
    EXPECT_EQ(records[1].ConnectSpeed, 38400);
    EXPECT_EQ(records[1].City, dropFile.city);
    if (dropFile.calls > 0) {
        EXPECT_EQ(records[1].TimesCalled, dropFile.calls);
    }
    EXPECT_EQ(door.doorOutput().find("RECORDCALL"), std::string::npos) << door.doorOutput();
}

INSTANTIATE_TEST_SUITE_P(
    DropFiles, SynchronetDoorEntryTest,
    ::testing::Values(SynchronetDropFile{"DOOR.SYS", "DOORSYS", synchronetDoorSys, "Z\x81rich", 27},
                      SynchronetDropFile{"DOOR32.SYS", "DOOR32", synchronetDoor32Sys, "", 0}),
    [](const auto& info) { return std::string(info.param.bbsType); });
