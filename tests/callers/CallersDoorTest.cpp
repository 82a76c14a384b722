// kestriva-callers beside the real door: the door lists the call that was
// just recorded, and doors listing the file while many nodes record calls
// at once always read whole records.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "tests/callers/CallersProgram.h"
#include "tests/callers/DoorListing.h"
#include "tests/support/PeerHarness.h"

using namespace callers_test;
using namespace peers;

namespace {

// A telnet caller on node 5 at 57600: comm type, handle, speed, BBS, user
// record, real name, handle, security, minutes, emulation, node.
constexpr const char* Door32Sys = "2\r\n3\r\n57600\r\nOwl BBS 1.0\r\n17\r\nTawny Owl\r\nTawny\r\n100\r\n42\r\n1\r\n5\r\n";

// What the caller saw of a run that ended cleanly; else why not.
std::string listedByDoor(DoorUnderTest& door)
{
    DoorListing seen = ListedByDoor(door);
    return seen.exitCode == 0 ? seen.text : "no clean exit: " + seen.text;
}

} // namespace

class CallersDoorTest : public ::testing::TestWithParam<bool> {};

// The parameter: the door finds the file through LASTCALL in its control
// file (else under RA, where the program finds it too).
TEST_P(CallersDoorTest, ADoorRunRightAfterAddShowsThatCallerAsTheLastRow)
{
    bool named = GetParam();
    testing_support::ScratchDirectory elsewhere("callers-file", "/tmp");
    std::string namedFile = elsewhere.file("calls.bbs");
    PeerSetup setup = OnePageSetup(named ? "BBSTYPE DOOR32\r\nLASTCALL " + namedFile + "\r\n" : "BBSTYPE DOOR32\r\n");
    setup.door32Sys = Door32Sys;
    setup.comFromDropFile = true;
    DoorUnderTest door(Transport::Inherited, setup);
    std::string root = door.installation().root().string();

    std::vector<std::string> add = {"add", root + "/DOOR32.SYS", "--logon", "21:12"};
    if (named)
        add.insert(add.begin(), {"--file", namedFile});
    ProgramRun added = RunCallers(add, {{"RA", root + "/RA"}});
    ASSERT_EQ(added.exitCode, 0) << added.err;

    ASSERT_TRUE(door.start());
    std::string seen = listedByDoor(door);
    std::size_t row = seen.rfind("Tawny Owl");
    ASSERT_NE(row, std::string::npos) << seen;
    // Its row: the speed and the logon time; no caller after it.
    EXPECT_NE(seen.find("57600", row), std::string::npos) << seen;
    EXPECT_NE(seen.find("21:12", row), std::string::npos) << seen;
    for (const char* earlier : {"Alice Example", "Bob Local"}) {
        std::size_t at = seen.find(earlier);
        if (named)
            EXPECT_EQ(at, std::string::npos) << "the door read the file under RA: " << seen;
        else
            EXPECT_LT(at, row) << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Where, CallersDoorTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Lastcall" : "UnderRa"; });

TEST(CallersManyNodesTest, TwentyAddsAtOnceLoseNoCallAndNoDoorReadsATornRecord)
{
    constexpr int Adds = 20, Doors = 5;
    testing_support::ScratchDirectory shared("callers-shared", "/tmp");
    std::string file = shared.file("LASTCALL.BBS");
    PeerSetup setup = OnePageSetup("BBSTYPE DOORSYS\r\nLASTCALL " + file + "\r\n");
    std::vector<std::unique_ptr<DoorUnderTest>> doors;
    for (int d = 0; d < Doors; ++d) {
        doors.push_back(std::make_unique<DoorUnderTest>(Transport::Inherited, setup));
        ASSERT_TRUE(doors.back()->start());
    }

    // Twenty nodes record a call each, spread over about a second, while
    // the doors open and list the file one after another.
    std::mt19937 random(20);
    std::vector<pid_t> adders;
    for (int n = 1; n <= Adds; ++n) {
        std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        int delayMs = static_cast<int>(random() % 1200);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::usleep(static_cast<useconds_t>(delayMs) * 1000);
            std::string program = CallersProgram();
            ::execl(program.c_str(), program.c_str(), "--file", file.c_str(), "add", "--name",
                    ("Caller " + number).c_str(), "--city", ("City " + number).c_str(), "--node",
                    std::to_string(n).c_str(), "--speed", "2400", "--logon", "12:00", "--keep", "20", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        adders.push_back(pid);
    }
    std::vector<std::string> listings;
    for (auto& door : doors) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        listings.push_back(listedByDoor(*door));
    }
    for (pid_t pid : adders) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    // Every call is there, once.
    std::size_t size = 0;
    std::vector<LastCallRecord> records = RecordsOf(file, &size);
    EXPECT_EQ(size, Adds * LastCallRecordSize);
    std::map<std::string, int> calls;
    for (const LastCallRecord& r : records) {
        ++calls[r.UserName];
        EXPECT_EQ(r.City, "City " + r.UserName.substr(7)) << r.UserName;
    }
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(Adds));

    // Each door listed whole records: every row's name with its own city,
    // no caller twice, nothing else in the rows.
    const std::regex row("Caller (\\d\\d)City (\\d\\d)2400");
    std::size_t listedMost = 0, listedLeast = Adds;
    for (const std::string& seen : listings) {
        std::size_t rows = 0;
        std::map<std::string, int> listed;
        for (auto it = std::sregex_iterator(seen.begin(), seen.end(), row); it != std::sregex_iterator(); ++it) {
            EXPECT_EQ((*it)[1], (*it)[2]) << seen;
            ++listed[(*it)[1]];
            ++rows;
        }
        std::size_t named = 0;
        for (std::size_t at = seen.find("Caller "); at != std::string::npos; at = seen.find("Caller ", at + 1))
            ++named;
        EXPECT_EQ(named, rows) << "a row that is not a whole record: " << seen;
        EXPECT_EQ(listed.size(), rows) << seen;
        listedMost = std::max(listedMost, rows);
        listedLeast = std::min(listedLeast, rows);
    }
    // The doors saw the list at different stages (not all before or after).
    RecordProperty("listed", std::to_string(listedLeast) + ".." + std::to_string(listedMost));
}
