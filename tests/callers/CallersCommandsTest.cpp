// kestriva-callers through the real program: every drop-file family's
// fields, collapse and hide, the end of a call, the JSON listing, and what
// bad input and usage errors leave behind.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "tests/callers/CallersListFixture.h"
#include "tests/support/HostFiles.h"

using namespace callers_test;
using nlohmann::json;

namespace {

// Drives the real program with command lines, then checks its exit code, what it printed and the
// list it left. State passes between runs only through files: run() works on the file at list,
// listed() reads it back as JSON, and RecordsOf or ReadHostFile reads it directly where the stored
// bytes matter. Tests count records from the first add on, so they need a list that starts empty.
// Tests of how the list is found call RunCallers themselves with an RA setting. Order matters
// throughout: records stand oldest first, and commands number them from 1.
class CallersCommandsTest : public CallersListTest {};

// One drop file and what the single record added from it must show in the JSON listing.
struct FamilyCase {
    const char* folder;       // under tests/fixtures/callers/
    const char* file;
    const char* name;
    const char* handle;
    const char* city;
    int speed;
    int calls;
    // DORINFO3.DEF, for example, must give 3.
    int node;
};

// What each family carries: the alias where it has one, else the name; a
// local session's speed is 0; what a family lacks is empty or 0, but the
// count of calls: 1, the first call the (empty) list knows of. The node
// is DOOR.SYS line 4, DOOR32.SYS and TRIBBS.SYS line 11, and a DORINFO
// file's name other than DORINFO1.DEF.
const FamilyCase Families[] = {
    {"doorsys", "DOOR.SYS", "Night Owl", "Owly", "Some Town", 38400, 12, 1},
    {"door32", "DOOR32.SYS", "Tawny Owl", "Tawny", "", 57600, 1, 4},
    {"dorinfo", "DORINFO3.DEF", "RED FOX", "RED FOX", "Hollow Creek", 19200, 1, 3},
    {"chaintxt", "CHAIN.TXT", "Walter Wolf", "Lone Wolf", "", 14400, 1, 0},
    {"infobbs", "INFO.BBS", "Grey Heron", "Grey Heron", "", 9600, 1, 0},
    {"sfdoors", "SFDOORS.DAT", "Snow Hare", "Snow Hare", "", 0, 1, 0},
    {"jumper", "JUMPER.DAT", "Brown Bear", "Brown Bear", "", 4800, 1, 0},
    {"tribbs", "TRIBBS.SYS", "Pine Marten", "Pine Marten", "", 2400, 1, 6},
    {"pcboard12", "PCBOARD.SYS", "NIGHT OWL", "NIGHT OWL", "", 9600, 1, 0},
    {"pcboard15", "PCBoard.Sys", "MARSH HARRIER", "MARSH HARRIER", "", 14400, 1, 0},
};

} // namespace

// Ten families, each given in two ways, make twenty separate adds, every one into a fresh list.
TEST_F(CallersCommandsTest, EachDropFileFamilysFieldsLandWhereTheyBelong)
{
    for (const FamilyCase& family : Families) {
        SCOPED_TRACE(family.file);
        std::string folder = testing_support::FixturePath(std::string("callers/") + family.folder);
        // By the file's name, and as the only drop file of its directory.
        for (const std::string& given : {folder + "/" + family.file, folder}) {
            ::unlink(list.c_str());
            // The list was just deleted. Otherwise the second add of a family without a call count
            // would find the caller there and count 2 instead of 1. The fixed logon time lets the
            // record be compared exactly.
            ProgramRun added = run({"add", given, "--logon", "10:00"});
            ASSERT_EQ(added.exitCode, 0) << added.err;
            std::vector<json> records = listed();
            // Stops here on a wrong count, since records[0] below needs a record to exist.
            ASSERT_EQ(records.size(), 1u);
            const json& r = records[0];
            EXPECT_EQ(r["name"], family.name);
            EXPECT_EQ(r["handle"], family.handle);
            EXPECT_EQ(r["city"], family.city);
            EXPECT_EQ(r["speed"], family.speed);
            EXPECT_EQ(r["calls"], family.calls);
            EXPECT_EQ(r["node"], family.node);
            EXPECT_EQ(r["logon"], "10:00");
            EXPECT_EQ(r["logoff"], "");
            EXPECT_EQ(r["hidden"], false);
        }
    }
}

// With two drop files side by side the program must not pick one: it fails, asks for --type and
// adds nothing.
TEST_F(CallersCommandsTest, ADirectoryIsSearchedForTheTypeItIsGiven)
{
    scratch.write("node/DOOR.SYS", testing_support::ReadFixture("callers/doorsys/DOOR.SYS"));
    // Written in lower case, though the type's usual name is DOOR32.SYS, so the search has to
    // match file names without regard to case.
    scratch.write("node/door32.sys", testing_support::ReadFixture("callers/door32/DOOR32.SYS"));
    ProgramRun ambiguous = run({"add", scratch.file("node")});
    EXPECT_EQ(ambiguous.exitCode, 1);
    EXPECT_NE(ambiguous.err.find("--type"), std::string::npos) << ambiguous.err;
    EXPECT_TRUE(listed().empty());

    // The type itself is also taken in either case: door32 here, DOORSYS in the next run.
    ASSERT_EQ(run({"add", scratch.file("node"), "--type", "door32"}).exitCode, 0);
    ASSERT_EQ(run({"add", scratch.file("node"), "--type", "DOORSYS"}).exitCode, 0);
    // The two names come from different files, so their order proves that each --type read its own
    // file.
    EXPECT_EQ(names(), (std::vector<std::string>{"Tawny Owl", "Night Owl"}));
}

TEST_F(CallersCommandsTest, ListJsonShowsEveryFieldAddWrote)
{
    // Several values here do not fit as given: an escape character in the name, a city over 25
    // characters and a speed above what 16 bits hold.
    ProgramRun added = run({"add", "--name", "Eagle\x1b[2J Eye", "--handle", "Eagle", "--city",
                            "A city name longer than twenty-five", "--speed", "115200", "--calls", "1", "--node", "9",
                            "--logon", "23:58", "--logoff", "00:07", "--hidden"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    std::vector<json> records = listed();
    ASSERT_EQ(records.size(), 1u);
    // Comparing the whole object also catches a missing or an extra key. The escape byte comes
    // back as "?", the city is cut to 25 characters, and 115200 stops at 65535 instead of wrapping
    // round to 49664. The logoff time may be earlier than the logon time, as the call passed
    // midnight.
    EXPECT_EQ(records[0], json::parse(R"({"record":1,"node":9,"name":"Eagle?[2J Eye","handle":"Eagle",)"
                                      R"("city":"A city name longer than t","speed":65535,"calls":1,)"
                                      R"("logon":"23:58","logoff":"00:07","hidden":true,"attribute":1})"));
    // The table shows the same call, its node and its mark.
    ProgramRun table = run({"list"});
    EXPECT_NE(table.out.find("Eagle?[2J Eye"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("hidden"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("00:07"), std::string::npos) << table.out;

    // Command-line texts are UTF-8, kept in code page 437: what it has
    // comes back, what it lacks is "?".
    ASSERT_EQ(run({"add", "--name", "Zo\xc3\xab \xc3\x9cnal \xe2\x82\xac", "--logon", "00:08"}).exitCode, 0);
    // Read from the record itself, not the listing: each accented letter is one byte here, and the
    // three UTF-8 bytes of the euro sign become a single "?".
    EXPECT_EQ(RecordsOf(list).back().UserName, "Zo\x89 \x9anal ?");
    // The listing turns the stored bytes back into UTF-8, but the "?" stays, as the lost character
    // cannot be recovered.
    EXPECT_EQ(listed().back()["name"], "Zo\xc3\xab \xc3\x9cnal ?");
}

TEST_F(CallersCommandsTest, CollapseFoldsARepeatedCallAndHiddenCallersAreWrittenHidden)
{
    // The CRLF endings must not become part of the name, and the blank line must not hide anybody:
    // Bob and Alice stay visible below.
    scratch.write("hidden.txt", "Test Account\r\n\r\n");
    // An ASSERT inside a lambda leaves only the lambda, so after a failed add the test itself goes
    // on.
    auto add = [&](const char* name, const char* logon, const char* logoff, const char* calls) {
        // Every add gets the same collapse and hide options, so only names and times decide what
        // is folded or hidden.
        ProgramRun r = run({"add", "--name", name, "--logon", logon, "--logoff", logoff, "--calls", calls,
                            "--collapse", "30", "--hide-name", "the sysop", "--hide-file", scratch.file("hidden.txt")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    };
    add("Alice", "10:00", "10:20", "5");
    add("Bob", "10:25", "10:30", "2");
    // Bob's call lies between the two, so the fold has to look further back than the last record,
    // and it ignores the case of the name.
    add("alice", "10:40", "10:45", "6");      // 20 minutes after her call ended: folded
    // Measured from 10:45, the logoff time the folded record took over, not from the 10:20 of her
    // first call.
    add("Alice", "11:30", "11:35", "7");      // 45 minutes after: a call of its own
    add("The Sysop", "23:50", "23:55", "99");
    add("Test Account", "00:10", "00:15", "3");
    // Counted round the clock: 00:20 is 1460 minutes on the scale where 23:55 is 1435, which
    // leaves 25.
    add("The Sysop", "00:20", "00:21", "100");  // past midnight, 25 minutes after: folded
    const std::string longName = "A Caller Whose Name Is Longer Than The Record Holds";
    add(longName.c_str(), "01:00", "01:01", "1");
    add(longName.c_str(), "01:02", "01:03", "2");  // the same caller, as the record holds the name

    // A folded call takes the newest place, with the first logon time.
    std::vector<json> records = listed();
    // Nine adds less three folds.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[5]["name"], longName.substr(0, 35));
    EXPECT_EQ(records[5]["calls"], 2);
    // The long-named caller is not hidden. Taken off here, it leaves five records, for which the
    // loop's rule that index 3 and up are hidden holds.
    records.pop_back();
    EXPECT_EQ(records[0]["name"], "Bob");
    // The folded record takes the spelling and the count of the later call, and only the logon
    // time of the earlier one.
    EXPECT_EQ(records[1]["name"], "alice");
    EXPECT_EQ(records[1]["logon"], "10:00");
    EXPECT_EQ(records[1]["logoff"], "10:45");
    EXPECT_EQ(records[1]["calls"], 6);
    EXPECT_EQ(records[2]["logon"], "11:30");
    EXPECT_EQ(records[3]["name"], "Test Account");
    EXPECT_EQ(records[4]["name"], "The Sysop");
    EXPECT_EQ(records[4]["logon"], "23:50");
    EXPECT_EQ(records[4]["logoff"], "00:21");
    EXPECT_EQ(records[4]["calls"], 100);
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i]["hidden"], i >= 3) << records[i].dump();

    // Lifts the mark from the named caller alone: Test Account, at index 3, must still be hidden
    // afterwards.
    ASSERT_EQ(run({"unhide", "THE SYSOP"}).exitCode, 0);
    ASSERT_EQ(run({"hide", "bob"}).exitCode, 0);
    records = listed();
    EXPECT_EQ(records[0]["hidden"], true);
    EXPECT_EQ(records[3]["hidden"], true);
    EXPECT_EQ(records[4]["hidden"], false);
}

TEST_F(CallersCommandsTest, EndSetsTheNodesNewestOpenCallAndKeepDropsTheOldest)
{
    // The fourth add exceeds the limit of three and pushes out the first, leaving Node 2, Node 1,
    // Node 2.
    for (const char* node : {"1", "2", "1", "2"})
        ASSERT_EQ(run({"add", "--name", std::string("Node ") + node, "--node", node, "--logon", "09:00",
                       "--keep", "3"}).exitCode, 0);
    // Node 1's remaining call is at index 1, between two open calls of node 2 that must stay open.
    ASSERT_EQ(run({"end", "--node", "1", "--logoff", "09:30"}).exitCode, 0);
    std::vector<json> records = listed();
    ASSERT_EQ(records.size(), 3u);   // the first call was dropped by --keep 3
    EXPECT_EQ(records[0]["logoff"], "");
    EXPECT_EQ(records[1]["logoff"], "09:30");
    EXPECT_EQ(records[2]["logoff"], "");

    // Without --node: the newest open call of any node, at the time now.
    std::time_t before = std::time(nullptr);
    ASSERT_EQ(run({"end"}).exitCode, 0);
    std::time_t after = std::time(nullptr);
    // Five characters of HH:MM and the terminating zero.
    char early[6], late[6];
    // localtime may return the same static buffer each time, so each result is formatted before
    // the next call.
    std::strftime(early, sizeof early, "%H:%M", std::localtime(&before));
    std::strftime(late, sizeof late, "%H:%M", std::localtime(&after));
    std::string logoff = listed()[2]["logoff"];
    EXPECT_TRUE(logoff == early || logoff == late) << logoff;

    // Node 1 has no open call left. The older open call on node 2 must not be ended in its place.
    ProgramRun none = run({"end", "--node", "1"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("node 1"), std::string::npos) << none.err;

    // Record 2 is the Node 1 call at index 1.
    ASSERT_EQ(run({"remove", "2"}).exitCode, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Node 2", "Node 2"}));
}

TEST_F(CallersCommandsTest, BadInputAndUsageErrorsLeaveTheListAsItWas)
{
    ASSERT_EQ(run({"add", "--name", "Keeper", "--logon", "08:00"}).exitCode, 0);
    // A copy of the file's bytes, so the comparison after each case notices even a rewrite that
    // would list the same.
    std::string before = testing_support::ReadHostFile(list);

    // Only two lines, so the file is recognised as a DOOR.SYS but ends before the line that holds
    // the name.
    scratch.write("empty/DOOR.SYS", "COM1:\r\n38400\r\n");
    struct Case {
        std::vector<std::string> arguments;
        // 2 where the command line itself is wrong, such as the time 24:00 or record 0; 1 where
        // the command is well formed but a file or the list cannot satisfy it, such as record 2 in
        // a list of one.
        int exitCode;
        // Looked for anywhere in the error output, not compared with the whole of it.
        const char* message;
    };
    const Case cases[] = {
        {{"add", scratch.file("empty/DOOR.SYS")}, 1, "DOOR.SYS line 10: no caller's name"},
        {{"add", scratch.file("missing")}, 1, "not a drop file"},
        {{"add", scratch.file("empty"), "--type", "PCB15"}, 1, "PCBoard.Sys"},
        {{"add", scratch.file("empty"), "--type", "LOCAL"}, 2, "--type LOCAL"},
        {{"add", "--name", "X", "--logon", "24:00"}, 2, "--logon takes a time"},
        {{"add", "--name", "X", "--hide-file", scratch.file("nothing.txt")}, 1, "nothing.txt"},
        {{"list", "--keep", "3"}, 2, "--keep is not an option of list"},
        {{"remove", "0"}, 2, "record number"},
        {{"remove", "2"}, 1, "no record 2"},
        {{"hide", "Nobody"}, 1, "no call of Nobody"},
        {{"import", "synchronet", scratch.file("empty")}, 1, "no logon.jsonl"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"list", "--colour"}, 2, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        ProgramRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments[0] << " " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(testing_support::ReadHostFile(list), before) << r.err;
    }
    // Called directly, so that the list can only come from RA. Not knowing which file to use
    // counts as a usage error.
    ProgramRun noFile = RunCallers({"list"}, {{"RA", ""}});
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_NE(noFile.err.find("RA is not set"), std::string::npos) << noFile.err;
}

TEST_F(CallersCommandsTest, AStrayTailIsReportedOnceAndKeptOutOfTheNewFile)
{
    ASSERT_EQ(run({"add", "--name", "Whole", "--logon", "08:00"}).exitCode, 0);
    // Bytes after the name's five characters are no part of it: kept as
    // they are, since no command names the record.
    std::string whole = testing_support::ReadHostFile(list);
    // The name's text starts at offset 2 and "Whole" fills five bytes, so the other 30 bytes of
    // its 35 begin at offset 7.
    whole.replace(7, 30, std::string(30, 'J'));
    ASSERT_TRUE(testing_support::WriteHostFile(list, whole + std::string(50, 'x')));

    // Listing reports the tail but leaves it in the file, which is why the add that follows still
    // finds the same 50 bytes.
    ProgramRun listing = run({"list"});
    EXPECT_NE(listing.err.find("50 stray bytes"), std::string::npos) << listing.err;
    ProgramRun added = run({"add", "--name", "Next", "--logon", "08:05"});
    ASSERT_EQ(added.exitCode, 0);
    EXPECT_NE(added.err.find("50 stray bytes"), std::string::npos) << added.err;
    ProgramRun again = run({"add", "--name", "Third", "--logon", "08:10"});
    // The previous add wrote the file without the tail, so nothing is left to report.
    EXPECT_EQ(again.err, "");
    std::size_t size = 0;
    std::vector<LastCallRecord> records = RecordsOf(list, &size);
    EXPECT_EQ(size, 3 * LastCallRecordSize);
    // The first record has come through two rewrites with its filler bytes intact.
    EXPECT_EQ(testing_support::ReadHostFile(list).substr(0, whole.size()), whole);
}

TEST_F(CallersCommandsTest, TheFileUnderRaIsFoundAsTheDoorFindsIt)
{
    scratch.makeDirectory("drive/RA");
    // The drive letter is resolved through KESTRIVA_DRIVE_D, so D:\ra means drive/RA in the
    // scratch directory, despite the different case.
    const Environment dosForm = {{"RA", "D:\\ra"}, {"KESTRIVA_DRIVE_D", scratch.file("drive")}};
    ASSERT_EQ(RunCallers({"add", "--name", "Dos Form", "--logon", "07:00"}, dosForm).exitCode, 0);
    // A new file is made as LASTCALL.BBS in the folder RA names (matched without regard to case).
    EXPECT_EQ(RecordsOf(scratch.file("drive/RA/LASTCALL.BBS")).size(), 1u);
    // The same folder as a host path with a trailing slash. Both forms must reach one file, hence
    // two records below.
    const Environment linuxForm = {{"RA", scratch.file("drive/RA/")}};
    ASSERT_EQ(RunCallers({"add", "--name", "Linux Form", "--logon", "07:01"}, linuxForm).exitCode, 0);
    std::vector<LastCallRecord> records = RecordsOf(scratch.file("drive/RA/LASTCALL.BBS"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].UserName, "Linux Form");
}

TEST_F(CallersCommandsTest, AMissingRaFolderIsNamedWithWhatToDo)
{
    const std::string missing = scratch.file("no-such-ra");
    // One command that writes and one that only reads must give the same message.
    for (const char* command : {"add", "list"}) {
        std::vector<std::string> arguments = {command};
        if (arguments[0] == "add")
            arguments.insert(arguments.end(), {"--name", "Nobody Here"});
        ProgramRun ran = RunCallers(arguments, {{"RA", missing}});
        EXPECT_EQ(ran.exitCode, 1) << command << ": " << ran.err;
        EXPECT_NE(ran.err.find("RA names the folder " + missing + ", which does not exist: create it"),
                  std::string::npos)
            << command << ": " << ran.err;
        // The missing folder has to be noticed before locking is tried, or the user would be told
        // of a lock file instead of the real cause.
        EXPECT_EQ(ran.err.find("lock file"), std::string::npos) << ran.err;
    }
    // The program asks for the folder to be created and must not create it itself.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(CallersCommandsTest, OneSkippedLineIsOneLine)
{
    scratch.write("data/logon.jsonl", "not json at all\n");
    ProgramRun imported = run({"import", "synchronet", scratch.file("data")});
    // Pins the singular wording and that the message gives the reason, the file and the line
    // number.
    EXPECT_NE(imported.err.find("; 1 line skipped (1 not a logon record: logon.jsonl line 1)"), std::string::npos)
        << imported.err;
    EXPECT_EQ(imported.err.find("1 lines"), std::string::npos) << imported.err;
}

TEST(CallersProgramTest, HelpAndVersion)
{
    ProgramRun help = RunCallers({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The last word ties the help text to the default length of 16.
    for (const char* word : {"add", "end", "list", "hide", "unhide", "remove", "import synchronet", "--keep 16"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    ProgramRun version = RunCallers({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(version.out.rfind("kestriva-callers ", 0), 0u) << version.out;
}

// A board's own writer leaves stale bytes after a name in its field. A
// change writes the records it did not name byte for byte as they were,
// wherever they now stand, and encodes afresh only the ones it changed.
TEST_F(CallersCommandsTest, OnlyTheRecordsAChangeNamesAreWrittenAnew)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<int> records;   // each record of the new file: its place in the old, or -1 made anew
    };
    // Ann has records 0 and 2, so hiding her renews both. Bob's is the only open call, so end
    // renews record 1. Cy's new logon is 15 minutes after his logoff, so that add folds into
    // record 3 instead of appending a fifth.
    const Case cases[] = {
        {{"hide", "Ann"}, {-1, 1, -1, 3}},
        {{"end", "--node", "2", "--logoff", "09:00"}, {0, -1, 2, 3}},
        {{"remove", "2"}, {0, 2, 3}},
        {{"add", "--name", "Eve", "--logon", "09:30", "--node", "5", "--logoff", "09:40"}, {0, 1, 2, 3, -1}},
        {{"add", "--name", "Cy", "--logon", "09:30", "--node", "4", "--collapse", "30"}, {0, 1, 2, -1}},
    };
    const char* names[] = {"Ann", "Bob", "Ann", "Cy"};
    const char* logons[] = {"08:00", "08:10", "08:20", "09:15"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        // Each case starts from an emptied list, as the expected places count from its own four
        // records.
        ASSERT_TRUE(testing_support::WriteHostFile(list, ""));
        for (int i = 0; i < 4; ++i) {
            std::vector<std::string> add = {"add", "--name", names[i], "--logon", logons[i], "--node",
                                            std::to_string(i + 1)};
            // Bob's call stays open so that the end case has one to close.
            if (i != 1)
                add.insert(add.end(), {"--logoff", logons[i]});
            ASSERT_EQ(run(add).exitCode, 0);
        }
        std::string old = testing_support::ReadHostFile(list);
        for (std::size_t i = 0; i < 4; ++i) {
            // The name's text starts at the record's third byte.
            std::size_t rest = LastCallNameCapacity - std::strlen(names[i]);
            // J occurs in none of the names or other values used here, so finding one later means
            // old bytes were kept, and finding none means the record was encoded afresh.
            old.replace(i * LastCallRecordSize + 2 + std::strlen(names[i]), rest, rest, 'J');
        }
        ASSERT_TRUE(testing_support::WriteHostFile(list, old));

        ProgramRun changed = run(c.arguments);
        ASSERT_EQ(changed.exitCode, 0) << changed.err;
        std::string now = testing_support::ReadHostFile(list);
        // Checked before the records are cut out below, so that each substr lies within the file.
        ASSERT_EQ(now.size(), c.records.size() * LastCallRecordSize);
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            std::string record = now.substr(i * LastCallRecordSize, LastCallRecordSize);
            if (c.records[i] >= 0)
                EXPECT_EQ(record, old.substr(static_cast<std::size_t>(c.records[i]) * LastCallRecordSize,
                                             LastCallRecordSize))
                    << "record " << i + 1;
            else
                EXPECT_EQ(record.find('J'), std::string::npos) << "record " << i + 1;
        }
    }
}
