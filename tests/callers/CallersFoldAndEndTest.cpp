// kestriva-callers through the real program: a repeated call folded across
// nodes and ended on its new node, the collapse boundary, hidden callers
// named by handle, the count of a family that carries none, and the
// default length of the list.
#include "tests/support/HostFiles.h"
#include "tests/callers/CallersListFixture.h"

using namespace callers_test;

namespace {

class CallersFoldAndEndTest : public CallersListTest {
protected:
    void add(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "add");
        ProgramRun added = run(arguments);
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
};

} // namespace

TEST_F(CallersFoldAndEndTest, AFoldedCallMovesToItsNewNodeWhereEndFindsIt)
{
    // Carol's call on node 3 ended without an end (the line dropped).
    add({"--name", "Carol", "--node", "3", "--logon", "09:00", "--calls", "4"});
    add({"--name", "Alice", "--node", "1", "--logon", "10:00", "--speed", "2400", "--calls", "7"});
    add({"--name", "Bob", "--node", "2", "--logon", "10:05"});
    ASSERT_EQ(run({"end", "--node", "1", "--logoff", "10:20"}).exitCode, 0);
    // Alice calls again ten minutes later, on node 3.
    add({"--name", "alice", "--node", "3", "--logon", "10:30", "--speed", "9600", "--calls", "8", "--collapse", "30"});

    std::vector<nlohmann::json> records = listed();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["name"], "Carol");
    EXPECT_EQ(records[1]["name"], "Bob");
    EXPECT_EQ(records[2], nlohmann::json::parse(R"({"record":3,"node":3,"name":"alice","handle":"alice",)"
                                                R"("city":"","speed":9600,"calls":8,"logon":"10:00",)"
                                                R"("logoff":"","hidden":false,"attribute":0})"));

    ASSERT_EQ(run({"end", "--node", "3", "--logoff", "10:50"}).exitCode, 0);
    records = listed();
    EXPECT_EQ(records[2]["logoff"], "10:50");
    EXPECT_EQ(records[0]["logoff"], "");
    // Node 3's newest call has ended: Carol's older open record is not hers to end.
    std::string before = testing_support::ReadHostFile(list);
    ProgramRun again = run({"end", "--node", "3", "--logoff", "11:00"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "kestriva-callers: " + list + ": no call without a logoff time on node 3\n");
    EXPECT_EQ(testing_support::ReadHostFile(list), before);
}

TEST_F(CallersFoldAndEndTest, CollapseFoldsUpToExactlyItsMinutes)
{
    struct Case {
        const char* logoff;   // of the first call; empty: still open
        const char* next;     // the second call's logon
        bool folded;
    };
    // From the logoff time, or the logon time (09:00) while the call is open.
    const Case cases[] = {
        {"09:10", "09:40", true}, {"09:10", "09:41", false},
        {"", "09:30", true},      {"", "09:31", false},
        {"23:50", "00:20", true}, {"23:50", "00:21", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.logoff) + " then " + c.next);
        ::unlink(list.c_str());
        std::vector<std::string> first = {"--name", "Repeat", "--logon", "09:00", "--calls", "1"};
        if (*c.logoff)
            first.insert(first.end(), {"--logoff", c.logoff});
        add(first);
        add({"--name", "Repeat", "--logon", c.next, "--calls", "2", "--collapse", "30"});
        std::vector<nlohmann::json> records = listed();
        ASSERT_EQ(records.size(), c.folded ? 1u : 2u);
        EXPECT_EQ(records.back()["calls"], 2);
        EXPECT_EQ(records.back()["logon"], c.folded ? "09:00" : c.next);
    }
}

TEST_F(CallersFoldAndEndTest, AHiddenNameFindsTheCallerByHandle)
{
    add({"--name", "Real Name", "--handle", "Shadow", "--logon", "09:00", "--hide-name", "SHADOW"});
    add({"--name", "Other", "--handle", "Light", "--logon", "09:05", "--hide-name", "SHADOW"});
    std::vector<nlohmann::json> records = listed();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["hidden"], true);
    EXPECT_EQ(records[1]["hidden"], false);
}

TEST_F(CallersFoldAndEndTest, AFamilyWithoutACountCountsTheCallsTheListRemembers)
{
    const std::string door32 = testing_support::FixturePath("callers/door32/DOOR32.SYS");
    const std::string doorSys = testing_support::FixturePath("callers/doorsys/DOOR.SYS");
    add({door32, "--logon", "09:00"});                 // a caller the list does not know: new
    add({"--name", "Someone Else", "--calls", "40", "--logon", "09:10"});
    add({door32, "--logon", "10:00"});                 // her newest record's count and one
    add({door32, "--logon", "10:30", "--calls", "77"});   // a count given wins
    add({door32, "--logon", "11:00"});
    add({doorSys, "--logon", "11:30"});                // DOOR.SYS carries its own
    std::vector<int> counts;
    for (const nlohmann::json& record : listed())
        counts.push_back(record["calls"]);
    EXPECT_EQ(counts, (std::vector<int>{1, 40, 2, 77, 78, 12}));
}

TEST_F(CallersFoldAndEndTest, TheListKeepsOnePageOfCallersUnlessToldMore)
{
    for (int i = 1; i <= 17; ++i)
        add({"--name", "Caller " + std::to_string(i), "--logon", "09:00"});
    std::vector<nlohmann::json> records = listed();
    ASSERT_EQ(records.size(), 16u);
    EXPECT_EQ(records.front()["name"], "Caller 2");
    add({"--name", "Caller 18", "--logon", "09:00", "--keep", "20"});
    EXPECT_EQ(listed().size(), 17u);
}
