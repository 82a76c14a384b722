// RECORDCALL through the real door: the door runs the build's
// kestriva-callers add on the drop file it read, then lists the file with
// that call in it; twenty doors at once lose no call; a call that cannot be
// recorded is said in one line and the list is shown all the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/callers/CallersProgram.h"
#include "tests/callers/DoorListing.h"
#include "tests/support/HostFiles.h"
#include "tests/support/PeerHarness.h"

using namespace callers_test;
using namespace peers;
namespace fs = std::filesystem;

namespace {

// A DOOR.SYS of a remote caller on COM1 at 38400: line 10 the name, 11 the
// city, 16 the count of calls.
std::string doorSysOf(const std::string& name, const std::string& city)
{
    return "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\n" + name + "\r\n" + city +
           "\r\n555-1212\r\n555-1212\r\nSECRET\r\n100\r\n12\r\n01-01-99\r\n1800\r\n30\r\nGR\r\n";
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(RecordCallDoorTest, TheDoorRecordsTheCallFromItsDropFileAndListsIt)
{
    testing_support::ScratchDirectory elsewhere("recordcall", "/tmp");
    std::string file = elsewhere.file("LASTCALL.BBS");
    ASSERT_EQ(RunCallers({"--file", file, "add", "--name", "Earlier Caller", "--node", "2"}).exitCode, 0);
    PeerSetup setup = OnePageSetup("BBSTYPE DOORSYS\r\nLASTCALL " + file + "\r\nRECORDCALL --keep 5\r\n");
    setup.doorSys = doorSysOf("Tawny Owl", "Owlbury");
    DoorUnderTest door(Transport::Inherited, setup);
    door.setArguments({door.installation().root().string(), "/N7"});
    ASSERT_TRUE(door.start());
    DoorListing seen = ListedByDoor(door);
    ASSERT_EQ(seen.exitCode, 0) << seen.text;

    // The call is the last row of the list the door showed, after the
    // earlier one: recorded before the list was read.
    std::size_t row = seen.text.rfind("Tawny Owl");
    ASSERT_NE(row, std::string::npos) << seen.text;
    EXPECT_LT(seen.text.find("Earlier Caller"), row) << seen.text;
    EXPECT_NE(seen.text.find("Owlbury", row), std::string::npos) << seen.text;

    // add's own fields: DOOR.SYS's name, city, speed and count, the node /N
    // named, an open logoff; the door said nothing about it.
    std::vector<LastCallRecord> records = RecordsOf(file);
    ASSERT_EQ(records.size(), 2u);
    const LastCallRecord& call = records.back();
    EXPECT_EQ(call.UserName, "Tawny Owl");
    EXPECT_EQ(call.City, "Owlbury");
    EXPECT_EQ(call.ConnectSpeed, 38400);
    EXPECT_EQ(call.TimesCalled, 12);
    EXPECT_EQ(call.LineNumber, 7);
    EXPECT_EQ(door.doorOutput().find("RECORDCALL"), std::string::npos) << door.doorOutput();
}

// The README's entry for a BBS that writes DOOR32.SYS with the caller's
// telnet socket as its handle: BBSTYPE DOOR32 and RECORDCALL, the door alone.
TEST(RecordCallDoorTest, ADoor32BbsEntryIsTheDoorAlone)
{
    testing_support::ScratchDirectory elsewhere("recordcall-door32", "/tmp");
    std::string file = elsewhere.file("LASTCALL.BBS");
    PeerSetup setup = OnePageSetup("BBSTYPE DOOR32\r\nLASTCALL " + file + "\r\nRECORDCALL --keep 16\r\n");
    setup.door32Sys = "2\r\n3\r\n57600\r\nOwl BBS 1.0\r\n17\r\nTawny Owl\r\nTawny\r\n100\r\n42\r\n1\r\n5\r\n";
    setup.comFromDropFile = true;
    DoorUnderTest door(Transport::InheritedTelnet, setup);
    std::string root = door.installation().root().string();
    door.setArguments({root, "/P" + root});
    ASSERT_TRUE(door.start());
    DoorListing seen = ListedByDoor(door);
    ASSERT_EQ(seen.exitCode, 0) << seen.text;
    EXPECT_NE(seen.text.find("Tawny Owl"), std::string::npos) << seen.text;

    std::vector<LastCallRecord> records = RecordsOf(file);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].UserName, "Tawny Owl");
    EXPECT_EQ(records[0].Handle, "Tawny");
    EXPECT_EQ(records[0].ConnectSpeed, 57600);
    EXPECT_EQ(records[0].LineNumber, 5);
}

TEST(RecordCallDoorTest, WithoutTheKeywordTheDoorWritesNothing)
{
    testing_support::ScratchDirectory elsewhere("recordcall-unset", "/tmp");
    std::string file = elsewhere.file("LASTCALL.BBS");
    ASSERT_EQ(RunCallers({"--file", file, "add", "--name", "Earlier Caller"}).exitCode, 0);
    std::string before = testing_support::ReadHostFile(file);
    DoorUnderTest door(Transport::Inherited, OnePageSetup("BBSTYPE DOORSYS\r\nLASTCALL " + file + "\r\n"));
    ASSERT_TRUE(door.start());
    DoorListing seen = ListedByDoor(door);
    ASSERT_EQ(seen.exitCode, 0) << seen.text;
    EXPECT_EQ(seen.text.find("Remote Tester"), std::string::npos) << seen.text;
    EXPECT_EQ(testing_support::ReadHostFile(file), before);
}

TEST(RecordCallDoorTest, TwentyDoorsAtOnceLoseNoCall)
{
    constexpr int Doors = 20;
    testing_support::ScratchDirectory shared("recordcall-shared", "/tmp");
    std::string file = shared.file("LASTCALL.BBS");
    std::vector<std::unique_ptr<DoorUnderTest>> doors;
    for (int n = 1; n <= Doors; ++n) {
        std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        PeerSetup setup = OnePageSetup("BBSTYPE DOORSYS\r\nLASTCALL " + file + "\r\nRECORDCALL --keep 50\r\n");
        setup.doorSys = doorSysOf("Caller " + number, "City " + number);
        doors.push_back(std::make_unique<DoorUnderTest>(Transport::Inherited, setup));
        doors.back()->setArguments({doors.back()->installation().root().string(), "/N" + std::to_string(n)});
    }
    for (auto& door : doors)
        door->launch();
    for (auto& door : doors) {
        ASSERT_TRUE(door->awaitLine(DefaultWaitMs));
        DoorListing seen = ListedByDoor(*door);
        EXPECT_EQ(seen.exitCode, 0) << seen.text;
    }

    // Every call once, each with its own city and node.
    std::size_t size = 0;
    std::vector<LastCallRecord> records = RecordsOf(file, &size);
    EXPECT_EQ(size, Doors * LastCallRecordSize);
    std::map<std::string, int> calls;
    for (const LastCallRecord& r : records) {
        ++calls[r.UserName];
        EXPECT_EQ(r.City, "City " + r.UserName.substr(7)) << r.UserName;
        EXPECT_EQ(r.LineNumber, std::stoi(r.UserName.substr(7))) << r.UserName;
    }
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(Doors));
}

// A call that cannot be recorded: one line on standard error naming why, the
// list shown, exit code 0.
struct RecordFailure {
    const char* name;
    const char* options;      // RECORDCALL's value
    bool programMissing;      // the door alone in a folder, PATH naming none
    const char* said;
};

void PrintTo(const RecordFailure& value, std::ostream* out) { *out << value.name; }

class RecordCallFailureTest : public ::testing::TestWithParam<RecordFailure> {};

TEST_P(RecordCallFailureTest, IsSaidInOneLineAndTheListIsStillShown)
{
    const RecordFailure& failure = GetParam();
    testing_support::ScratchDirectory elsewhere("recordcall-fails", "/tmp");
    std::string file = elsewhere.file("LASTCALL.BBS");
    ASSERT_EQ(RunCallers({"--file", file, "add", "--name", "Earlier Caller"}).exitCode, 0);
    std::string before = testing_support::ReadHostFile(file);
    DoorUnderTest door(Transport::Inherited,
                       OnePageSetup("BBSTYPE DOORSYS\r\nLASTCALL " + file + "\r\nRECORDCALL " + failure.options + "\r\n"));
    if (failure.programMissing) {
        std::string alone = elsewhere.file("kestriva");
        fs::copy_file(std::string(KESTRIVA_BUILD_DIR) + "/kestriva", alone);
        door.setProgram(alone);
        door.setEnvironment("PATH", elsewhere.path());
    }
    ASSERT_TRUE(door.start());
    DoorListing seen = ListedByDoor(door);
    EXPECT_EQ(seen.exitCode, 0) << seen.text;
    EXPECT_NE(seen.text.find("Earlier Caller"), std::string::npos) << seen.text;
    EXPECT_EQ(testing_support::ReadHostFile(file), before);

    std::string output = door.doorOutput();
    EXPECT_EQ(countOf(output, "RECORDCALL"), 1u) << output;
    std::size_t line = output.find("RECORDCALL: the call was not recorded: ");
    ASSERT_NE(line, std::string::npos) << output;
    std::string said = output.substr(line, output.find('\n', line) - line);
    EXPECT_NE(said.find(failure.said), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordCallFailureTest,
    ::testing::Values(
        RecordFailure{"UnknownOption", "--no-such-option", false,
                      "kestriva-callers ended with exit code 2: kestriva-callers: unknown option --no-such-option"},
        RecordFailure{"ProgramMissing", "--keep 5", true, "kestriva-callers was not found beside this program or on PATH"}),
    [](const auto& info) { return std::string(info.param.name); });
