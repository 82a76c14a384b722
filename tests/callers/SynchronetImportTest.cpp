// `import synchronet` through the real program, on logon lists written as
// Synchronet writes them: its line (tests/fixtures/callers/synchronet, one
// line as Synchronet wrote it) with the fields of each logon put in, code
// page 437 bytes in the texts, LF line ends, rotated days that skip the
// days without a logon.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>

#include "tests/callers/CallersListFixture.h"
#include "tests/support/HostFiles.h"

using namespace callers_test;

namespace {

struct Logon {
    int64_t time = 0;
    std::string node = "1";            // as written: a number, or "\"Web\""
    std::string alias = "Erik";
    std::string name = "Erik Early";
    std::string location = "Malm\x94, Sverige";
    std::string totalLogons = "3";
};

// A text as Synchronet's JSON writer gives it: every byte as it is but the
// quote, the backslash, the control bytes and DEL, which are escaped.
std::string jsonText(const std::string& bytes)
{
    std::string text = "\"";
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

void replaceOnce(std::string& line, const std::string& from, const std::string& to)
{
    std::size_t at = line.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    line.replace(at, from.size(), to);
}

std::string logonLine(const Logon& logon)
{
    std::string line = testing_support::ReadFixture("callers/synchronet/logon.sample.jsonl");
    replaceOnce(line, "{\"time\":1799017270,", "{\"time\":" + std::to_string(logon.time) + ",");
    replaceOnce(line, "\"total_logons\":3,", "\"total_logons\":" + logon.totalLogons + ",");
    replaceOnce(line, "\"alias\":\"Erik\",", "\"alias\":" + jsonText(logon.alias) + ",");
    replaceOnce(line, "\"name\":\"Erik Early\",", "\"name\":" + jsonText(logon.name) + ",");
    replaceOnce(line, "\"location\":\"Malm\x94, Sverige\",", "\"location\":" + jsonText(logon.location) + ",");
    if (logon.node == "\"Web\"") {
        // A web logon: the web's protocol, and no node number, total or terminal.
        replaceOnce(line, "\"protocol\":\"Telnet\"", "\"protocol\":\"HTTP\"");
        line.erase(line.find(",\"node\":1,"));
        line += ",\"node\":\"Web\"}\n";
    } else {
        replaceOnce(line, ",\"node\":1,", ",\"node\":" + logon.node + ",");
    }
    return line;
}

std::string logonLines(const std::vector<Logon>& logons)
{
    std::string text;
    for (const Logon& logon : logons)
        text += logonLine(logon);
    return text;
}

// A time zone in which it is about noon now, so that the test's days stay
// whole around its run, and the start of today there.
struct NoonZone {
    Environment environment;
    int64_t midnight = 0;

    // A time days before today, at that local hour and minute.
    int64_t at(int daysBefore, int hour, int minute) const
    {
        return midnight - daysBefore * 86400 + hour * 3600 + minute * 60;
    }
};

NoonZone noonZone()
{
    int64_t now = std::time(nullptr);
    int64_t shift = 12 - (now % 86400) / 3600;   // local hours ahead of UTC
    NoonZone zone;
    zone.environment = {{"TZ", "ZZZ" + std::to_string(-shift)}};
    zone.midnight = now - (now + shift * 3600) % 86400;
    return zone;
}

class SynchronetImportTest : public CallersListTest {
protected:
    NoonZone zone = noonZone();
    std::string data = scratch.makeDirectory("data");

    ProgramRun import(std::vector<std::string> options = {})
    {
        std::vector<std::string> arguments = {"import", "synchronet", data};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return run(arguments, zone.environment);
    }
};

std::string TimeText(int hour, int minute)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

std::size_t linesOf(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

} // namespace

TEST_F(SynchronetImportTest, RotatedDaysGiveEveryTerminalCallInOrderWithItsFields)
{
    Logon zed{zone.at(0, 8, 0), "2", "Zed", "", "Z\x81rich"};
    // A line that is all UTF-8 is read as UTF-8.
    Logon kevin{zone.at(0, 9, 1), "3", "Kiwi", "K\xc3\xa9vin", "K\xc3\xb6ln", "12"};
    Logon web{zone.at(1, 12, 0), "\"Web\"", "Lark", "Lark Song", "Town"};
    Logon controls{zone.at(1, 20, 0), "5", "Bad\x1b[2J", "Bad\x1b[2J\x07Guy", "\x0d\x0aTown", "2"};
    Logon lark{zone.at(1, 23, 59), "1", "Lark", "Lark Song", "Town", "9"};
    // The second rotated file is three days back: the day between had no logon.
    Logon early{zone.at(3, 7, 5), "4", "Early", "Early Bird", "Nest", "1"};
    Logon old{zone.at(9, 7, 0), "4", "Old", "Old Timer", "Past", "30"};
    scratch.write("data/logon.jsonl", logonLines({zed}) + "\n" + logonLines({kevin}) + "\n");
    scratch.write("data/logon.0.jsonl", logonLines({web, controls, lark}));
    scratch.write("data/logon.1.jsonl", logonLines({early}));
    scratch.write("data/logon.2.jsonl", logonLines({old}));

    ProgramRun imported = import({"--speed", "2400"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // The blank lines are no lines skipped; the web logon is named.
    EXPECT_EQ(imported.err, "kestriva-callers: " + data + ": 1 web logon left out\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"Early Bird", "Bad?[2J?Guy", "Lark Song", "Zed", "K\xc3\xa9vin"}));
    std::vector<nlohmann::json> records = listed();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0], nlohmann::json::parse(R"({"record":1,"node":4,"name":"Early Bird","handle":"Early",)"
                                                R"("city":"Nest","speed":2400,"calls":1,"logon":"07:05",)"
                                                R"("logoff":"","hidden":false,"attribute":0})"));
    EXPECT_EQ(records[1]["handle"], "Bad?[2J");
    EXPECT_EQ(records[1]["city"], "??Town");
    EXPECT_EQ(records[2]["logon"], "23:59");
    EXPECT_EQ(records[2]["calls"], 9);
    EXPECT_EQ(records[3]["handle"], "Zed");   // no real name: the alias
    EXPECT_EQ(records[3]["node"], 2);
    EXPECT_EQ(records[4]["logon"], "09:01");
    // Code page 437 bytes kept as they are; UTF-8 turned into them.
    std::vector<LastCallRecord> stored = RecordsOf(list);
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[3].City, "Z\x81rich");
    EXPECT_EQ(stored[4].UserName, "K\x82vin");
    EXPECT_EQ(stored[4].City, "K\x94ln");

    // The days by each logon's time, not by the file's place.
    struct DaysCase {
        const char* days;
        std::vector<std::string> names;
    };
    const DaysCase cases[] = {
        {"1", {"Zed", "K\xc3\xa9vin"}},
        {"3", {"Bad?[2J?Guy", "Lark Song", "Zed", "K\xc3\xa9vin"}},
        {"4", {"Early Bird", "Bad?[2J?Guy", "Lark Song", "Zed", "K\xc3\xa9vin"}},
        {"10", {"Old Timer", "Early Bird", "Bad?[2J?Guy", "Lark Song", "Zed", "K\xc3\xa9vin"}},
    };
    for (const DaysCase& c : cases) {
        ProgramRun days = import({"--days", c.days});
        ASSERT_EQ(days.exitCode, 0) << c.days << ": " << days.err;
        EXPECT_EQ(names(), c.names) << "--days " << c.days;
    }
}

TEST_F(SynchronetImportTest, LinesThatAreNoCallAreCountedInOneShortLine)
{
    int64_t time = zone.at(0, 10, 0);
    std::string text = logonLine({time, "1", "Good", "Good Caller", "Town", "2147483647"}) + "\n";
    for (const char* count : {"1e30", "-5", "2147483648"})
        text += logonLine({time, "1", "Count", "Count " + std::string(count), "Town", count});
    for (const char* node : {"1000", "-1", "1.5"})
        text += logonLine({time, node, "Node", "Node " + std::string(node), "Town"});
    text += logonLine({time, "1", "", "", "Town"});
    text += logonLine({time, "1", "Long", "Long", std::string(70000, 'L')});
    text += "not json\n[]\n";
    // The form of another program: no stats, the count elsewhere.
    text += "{\"time\":" + std::to_string(time) + ",\"node\":1,\"user\":{\"alias\":\"x\",\"name\":\"x\","
            "\"location\":\"\",\"logons\":3}}\n";
    for (int i = 0; i < 100000; ++i)
        text += "x\n";
    scratch.write("data/logon.jsonl", text);

    ProgramRun imported = import();
    ASSERT_EQ(imported.exitCode, 0) << imported.err.substr(0, 1000);
    EXPECT_EQ(linesOf(imported.err), 1u);
    EXPECT_EQ(imported.err, "kestriva-callers: " + data + ": 100011 lines skipped (6 with a number out of range: "
                            "logon.jsonl line 3, logon.jsonl line 4, logon.jsonl line 5 and 3 more; "
                            "1 without a caller's name: logon.jsonl line 9; 1 longer than 64 KB: logon.jsonl line 10; "
                            "100003 not a logon record: logon.jsonl line 11, logon.jsonl line 12, "
                            "logon.jsonl line 13 and 100000 more)\n");
    std::vector<nlohmann::json> records = listed();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["calls"], 2147483647);
    EXPECT_EQ(records[0]["node"], 1);
}

TEST_F(SynchronetImportTest, AnImportThatReadsNoCallKeepsTheList)
{
    ASSERT_EQ(run({"add", "--name", "Keeper", "--logon", "08:00"}).exitCode, 0);
    const std::string before = testing_support::ReadHostFile(list);
    const std::string file = data + "/logon.jsonl";
    int64_t old = zone.at(2, 10, 0);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {"no file", [] {}, {}, data + ": no logon.jsonl nor logon.N.jsonl there"},
        {"every line skipped", [&] { scratch.write("data/logon.jsonl", "garbage\n{}\n"); }, {},
         data + ": no call of the last 7 days in logon.jsonl; 2 lines skipped (2 not a logon record: "
                "logon.jsonl line 1, logon.jsonl line 2); " + list + " kept as it was"},
        {"web logons only", [&] { scratch.write("data/logon.jsonl", logonLine({old, "\"Web\""})); }, {},
         data + ": no call of the last 7 days in logon.jsonl; 1 web logon left out; " + list + " kept as it was"},
        {"none of the days", [&] { scratch.write("data/logon.jsonl", logonLine({old})); }, {"--days", "1"},
         data + ": no call of the last 1 day in logon.jsonl; " + list + " kept as it was"},
        {"a directory", [&] { scratch.makeDirectory("data/logon.jsonl"); }, {}, file + ": not a regular file, not read"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, {}, file + ": not a regular file, not read"},
        {"a device", [&] { ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0); }, {},
         file + ": not a regular file, not read"},
        {"too large", [&] { scratch.write("data/logon.jsonl", ""); ASSERT_EQ(::truncate(file.c_str(), 257 << 20), 0); },
         {}, file + ": larger than 256 MB, not read"},
        {"a rotated file not readable",
         [&] {
             scratch.write("data/logon.jsonl", logonLine({zone.at(0, 9, 0)}));
             scratch.makeDirectory("data/logon.0.jsonl");
         },
         {}, data + "/logon.0.jsonl: not a regular file, not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        scratch.makeDirectory("data");
        c.make();
        ProgramRun imported = import(c.options);
        EXPECT_EQ(imported.exitCode, 1);
        EXPECT_EQ(imported.err, "kestriva-callers: " + c.message + "\n");
        EXPECT_EQ(testing_support::ReadHostFile(list), before);
    }

    // A file the BBS's user may not read (root reads every file).
    if (::geteuid() != 0) {
        std::filesystem::remove_all(data);
        scratch.write("data/logon.jsonl", logonLine({zone.at(0, 9, 0)}));
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
        ProgramRun imported = import();
        EXPECT_EQ(imported.exitCode, 1);
        EXPECT_EQ(imported.err, "kestriva-callers: cannot read " + file + ": Permission denied\n");
        EXPECT_EQ(testing_support::ReadHostFile(list), before);
    }
}

TEST_F(SynchronetImportTest, CollapseFoldsTheLogonsOfOneCallerAndKeepBoundsTheList)
{
    // Forty callers, each twice ten minutes apart, and a third call of the
    // first hours later.
    std::vector<Logon> logons;
    for (int i = 0; i < 40; ++i) {
        std::string name = "Caller " + std::to_string(i);
        logons.push_back({zone.at(1, 8, i), std::to_string(1 + i % 4), name, name, "Town", std::to_string(2 * i + 1)});
    }
    for (int i = 0; i < 40; ++i) {
        std::string name = "Caller " + std::to_string(i);
        logons.push_back({zone.at(1, 8, i + 10), std::to_string(5 + i % 4), name, name, "Town", std::to_string(2 * i + 2)});
    }
    logons.push_back({zone.at(0, 11, 0), "9", "Caller 0", "Caller 0", "Town", "3"});
    scratch.write("data/logon.jsonl", logonLines(logons));

    ASSERT_EQ(import({"--collapse", "15", "--keep", "100"}).exitCode, 0);
    std::vector<nlohmann::json> records = listed();
    ASSERT_EQ(records.size(), 41u);
    // Each caller's second logon folded into the first: its node and count,
    // the first logon time, and the place of the second (Caller 10 logged
    // on before Caller 1's second logon, and is listed after it).
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]["name"], "Caller " + std::to_string(i));
        EXPECT_EQ(records[i]["logon"], TimeText(8, i));
        EXPECT_EQ(records[i]["node"], 5 + i % 4);
        EXPECT_EQ(records[i]["calls"], 2 * i + 2);
        EXPECT_EQ(records[i]["logoff"], "");
    }
    EXPECT_EQ(records[40]["name"], "Caller 0");
    EXPECT_EQ(records[40]["logon"], "11:00");
    EXPECT_EQ(records[40]["node"], 9);

    ASSERT_EQ(import({"--collapse", "15"}).exitCode, 0);
    records = listed();
    ASSERT_EQ(records.size(), 16u);   // one page, by default
    EXPECT_EQ(records[0]["name"], "Caller 25");
    EXPECT_EQ(records[15]["name"], "Caller 0");
}
