// kestriva-callers add with the drop files real BBSes wrote, as they wrote
// them: the node each family carries, WWIV's chain.txt, door32.sys and
// 144-byte pcboard.sys, and the numbers the list cannot keep refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/callers/CallersProgram.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

using namespace callers_test;
using nlohmann::json;
using testing_support::JoinLines;

namespace {

// Each test hands the program a drop file, either a stored sample or bytes written to the scratch
// folder, and checks the call that comes back from the JSON listing. The program gets the file's
// path, so the name chosen for a written file matters as much as its bytes.
class CallersPeerFilesTest : public ::testing::Test {
protected:
    testing_support::ScratchDirectory scratch{"callers-peers"};
    // Built from scratch, so it must stay declared after it.
    std::string list = scratch.file("LASTCALL.BBS");

    ProgramRun run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--file", list});
        return RunCallers(arguments, {});
    }

    // The one call the list holds after adding the file, or null.
    json added(const std::string& path, std::vector<std::string> more = {})
    {
        ::unlink(list.c_str());
        // The old list is removed first, so the one line read back below can only be this call.
        // Without that, a second added in the same test could return an earlier record.
        std::vector<std::string> arguments = {"add", path, "--logon", "19:44"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        ProgramRun r = run(arguments);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ProgramRun listing = run({"list", "--json"});
        // Parsing empty text would throw, so a failed add comes back as null and the caller's
        // assertion can stop the test with the program's error already reported.
        if (r.exitCode != 0 || listing.out.empty())
            return nullptr;
        return json::parse(listing.out.substr(0, listing.out.find('\n')));
    }

    std::string sample(const std::string& relative)
    {
        return testing_support::FixturePath("dropfiles/samples/" + relative);
    }

    std::string fileWith(const std::string& name, const std::string& bytes)
    {
        scratch.write(name, bytes);
        return scratch.file(name);
    }
};

} // namespace

TEST_F(CallersPeerFilesTest, EachWwivFileGivesTheCallItCarries)
{
    struct Case {
        const char* file;
        const char* name;
        const char* handle;
        int speed;
        int node;
    } cases[] = {
        {"door.sys", "Robin Goodfellow", "KESTREL", 38400, 1},
        {"chain.txt", "Robin Goodfellow", "KESTREL", 38400, 0},
        // Line 1 is 0 for every caller on Linux; the socket on line 2 makes
        // it a remote call at line 3's speed.
        {"door32.sys", "Robin Goodfellow", "KESTREL", 38400, 1},
        // dorinfo1.def is written whatever the node: none is recorded.
        {"dorinfo1.def", "KESTREL", "KESTREL", 38400, 0},
        // 144 bytes: the 14.5 kind, read as version 14/15 whatever its name.
        {"pcboard.sys", "KESTREL", "KESTREL", 38400, 0},
    };
    // The assertion on null leaves the whole test, so files after a failing one are not tried; the
    // trace names the file that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        json call = added(sample(std::string("wwiv5-node1-telnet/") + c.file));
        ASSERT_FALSE(call.is_null());
        EXPECT_EQ(call["name"], c.name);
        EXPECT_EQ(call["handle"], c.handle);
        EXPECT_EQ(call["speed"], c.speed);
        EXPECT_EQ(call["node"], c.node);
    }
}

TEST_F(CallersPeerFilesTest, EnigmasFilesGiveTheNodeOfTheirLines)
{
    // Each added starts from a fresh list, but its result is a value of its own, so doorSys stays
    // valid after the second call.
    json doorSys = added(sample("enigma-node1-telnet/DOOR.SYS"));
    json door32 = added(sample("enigma-node1-telnet/door32.sys"));
    ASSERT_FALSE(doorSys.is_null());
    ASSERT_FALSE(door32.is_null());
    // The sample folder says node1 while 2 is expected, so a node taken from the path would fail
    // here.
    EXPECT_EQ(doorSys["node"], 2);
    EXPECT_EQ(door32["node"], 2);
    EXPECT_EQ(doorSys["handle"], "Barn Owl");
    EXPECT_EQ(door32["handle"], "Barn Owl");
    // 115200 does not fit in 16 bits. It must stop at 65535; plain truncation would give 115200 -
    // 65536 = 49664.
    EXPECT_EQ(door32["speed"], 65535) << "115200, kept as the record's most";
}

TEST_F(CallersPeerFilesTest, ADorinfoFileOfTheNodeGivesItsNodeWhereTheTypeReadsByNode)
{
    // The same bytes serve all three adds below and give nodes 1, 0 and 12, so the difference can
    // only come from the type and the file name.
    std::string dorinfo = testing_support::ReadFixture("dropfiles/samples/wwiv5-node1-telnet/dorinfo1.def");
    std::string folder = scratch.file("node");
    scratch.write("node/DORINFO1.DEF", dorinfo);
    // Here the path is the folder and the type picks the file in it. If the add failed, indexing
    // the null result gives null again, so the comparison fails without throwing.
    EXPECT_EQ(added(folder, {"--type", "QUICK"})["node"], 1) << "QUICK reads DORINFO1.DEF on node 1";
    EXPECT_EQ(added(folder, {"--type", "DORINFO1"})["node"], 0) << "DORINFO1 reads it on every node";
    // The character before the dot is the node, with letters going on after 9: A is 10, B is 11, C
    // is 12.
    EXPECT_EQ(added(fileWith("DORINFOC.DEF", dorinfo))["node"], 12);
}

TEST_F(CallersPeerFilesTest, ADoor32HandleLineOfDigitsAndLettersIsTheAlias)
{
    std::string path = fileWith("DOOR32.SYS", JoinLines({"2", "-1", "115200", "Owl BBS", "2", "Robin Goodfellow",
                                                     "42Kestrel", "30", "546", "1", "3"}, "\n"));
    json call = added(path);
    ASSERT_FALSE(call.is_null());
    EXPECT_EQ(call["handle"], "42Kestrel");
    EXPECT_EQ(call["name"], "Robin Goodfellow");
    EXPECT_EQ(call["node"], 3);
}

TEST_F(CallersPeerFilesTest, ALocalDoor32SessionStaysLocal)
{
    for (const char* handle : {"-1", "0"}) {
        SCOPED_TRACE(handle);
        json call = added(fileWith("DOOR32.SYS", JoinLines({"0", handle, "38400", "BBS", "1", "Sysop", "Sysop", "30",
                                                         "600", "1", "1"}, "\n")));
        ASSERT_FALSE(call.is_null());
        EXPECT_EQ(call["speed"], 0);
    }
}

TEST_F(CallersPeerFilesTest, NodesTheListCannotKeepAndPcBoardSizesOfNoKindAreRefused)
{
    std::vector<std::string> doorSys(36, "");
    doorSys[0] = "COM1:";
    doorSys[9] = "Night Owl";
    std::vector<std::string> door32 = {"2", "-1", "38400", "BBS", "1", "Night Owl", "Owly", "30", "600", "1", ""};
    std::vector<std::string> tribbs = {"1", "Night Owl", "", "", "", "Y", "30", "", "", "", "", "1", "2400", "2400"};
    std::string pcboard = testing_support::ReadFixture("dropfiles/samples/wwiv5-node1-telnet/pcboard.sys");
    struct Case {
        std::string name;
        std::string file;
        std::string bytes;
        std::vector<std::string> more;
        const char* message;
    };
    std::vector<Case> cases;
    // Stored in a single byte these would turn into believable nodes: 300 into 44, -1 into 255 and
    // 256 into 0. 256 is also the first value past the upper bound.
    for (const char* node : {"300", "-1", "256"}) {
        doorSys[3] = node;
        door32[10] = node;
        tribbs[10] = node;
        cases.push_back({std::string("DOOR.SYS node ") + node, "DOOR.SYS", JoinLines(doorSys), {}, "DOOR.SYS line 4: the node"});
        cases.push_back({std::string("DOOR32.SYS node ") + node, "DOOR32.SYS", JoinLines(door32), {}, "DOOR32.SYS line 11: the node"});
        cases.push_back({std::string("TRIBBS.SYS node ") + node, "TRIBBS.SYS", JoinLines(tribbs), {}, "TRIBBS.SYS line 11: the node"});
    }
    // 144 bytes and 56 more make 200, long enough for a record but not a size of any known kind.
    cases.push_back({"pcboard of 200 bytes", "pcboard.sys", pcboard + std::string(56, '\0'), {}, "200 bytes is no PCBoard record"});
    cases.push_back({"pcboard of 127 bytes", "PCBoard.Sys", pcboard.substr(0, 127), {}, "shorter than one record"});
    // These are the bytes that an earlier test adds without trouble; only the type asked for makes
    // them wrong.
    cases.push_back({"14.5 kind read as version 12", "pcboard.sys", pcboard, {"--type", "PCB12"}, "PCBoard 14.5 record of 144 bytes"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(list.c_str());
        std::vector<std::string> arguments = {"add", fileWith(c.file, c.bytes), "--logon", "19:44"};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        ProgramRun r = run(arguments);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // The exit code alone would also accept a refusal for some other reason, so the message
        // has to name the line or size at fault.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(testing_support::ReadHostFile(list), "") << "nothing written";
    }
    // The node the list keeps at its bounds.
    doorSys[3] = "255";
    // Same file as in the loop with only the node changed, which shows that the node caused those
    // refusals.
    EXPECT_EQ(added(fileWith("DOOR.SYS", JoinLines(doorSys)))["node"], 255);
}
