// kestriva-callers web and --web through the real program: the page's rows
// as the door's settings list them, its texts escaped, the picture drawn by
// the real kestriva-preview, the files written safely in a folder others
// may write, and what a page that cannot be drawn leaves of the call.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "callers/WebPageHtml.h"
#include "bbsfiles/ConfigRecord.h"
#include "tests/callers/CallersProgram.h"
#include "tests/callers/WebPageFixture.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/HostCommand.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

using namespace callers_test;
using nlohmann::json;
using testing_support::ReadHostFile;
using testing_support::ShellQuoted;
namespace fs = std::filesystem;

namespace {

// The page's time is printed in the program's local zone. Fixing the zone lets a test demand
// "+00:00" and "UTC" in the text and compare the time with the clock.
const Environment Utc = {{"TZ", "UTC"}};

// Name and handle are separate here, so a test can tell which of the two the page shows. The empty
// logoff time is a call still open, whose cell stays blank.
LastCallRecord call(const std::string& name, const std::string& handle, const std::string& city, uint16_t speed,
                    int32_t calls, const std::string& logon, uint8_t attribute = 0)
{
    LastCallRecord r;
    r.LineNumber = 1;
    r.UserName = name;
    r.Handle = handle;
    r.City = city;
    r.ConnectSpeed = speed;
    r.TimesCalled = calls;
    r.LogonTime = logon;
    r.LogoffTime = "";
    r.Attribute = attribute;
    return r;
}

// Texts in code page 437: 0x94 is o with two dots, 0x81 u with two dots.
const std::vector<LastCallRecord> MixedList = {
    call("Ann <script>alert('x')</script>", "Annie & Co", "Wien \"Mitte\"", 14400, 1, "09:00"),
    call("Secret Sysop", "Shadow", "Nowhere", 33600, 4, "09:10", 1),
    call("Bob Local", "Bobby", "", 0, 5, "09:20"),
    call("J\x81rgen", "Juergen", "K\x94ln", 2400, 12, "09:30"),
    call("Odd Attribute", "Odd", "Elsewhere", 9600, 2, "09:40", 2),
};

// Rows are found by their first td, so the heading row with its th cells is left out. The cells
// come back as they stand in the HTML, still escaped: "Annie & Co" is returned as "Annie &amp;
// Co". The dot matches no line break, so a row must stand on one line to be found.
std::vector<std::vector<std::string>> rowsOf(const std::string& html)
{
    std::vector<std::vector<std::string>> rows;
    static const std::regex row("<tr><td.*?</tr>"), cell("<td[^>]*>(.*?)</td>");
    for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
        // A named copy, because the inner iterator and its matches point into this string; a
        // temporary would be gone while they are still in use.
        std::string text = r->str();
        std::vector<std::string> cells;
        for (auto c = std::sregex_iterator(text.begin(), text.end(), cell); c != std::sregex_iterator(); ++c)
            cells.push_back((*c)[1]);
        rows.push_back(cells);
    }
    return rows;
}

// Reads one JSON value from each line. A line counts only with its line feed: text after the last
// one is dropped, and empty text gives no values. For "{}\n{}\n" the line feeds are found at 2 and
// 5, and the search from 6 ends the loop. An empty or malformed line makes parse throw.
std::vector<json> jsonLines(const std::string& text)
{
    std::vector<json> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(json::parse(text.substr(at, end - at)));
    return lines;
}

// The directory iterator leaves out just "." and "..", so a hidden temporary file left in the
// folder is reported too. The set makes the comparison independent of the folder's order.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class CallersWebTest : public WebPageTest {
protected:
    CallersWebTest() : WebPageTest("web") {}

    ProgramRun run(std::vector<std::string> arguments, const Environment& environment = Utc)
    {
        // --file goes before the command word. The arguments were passed by value, so the caller's
        // own vector is not changed.
        arguments.insert(arguments.begin(), {"--file", list});
        return RunCallers(arguments, environment);
    }

    // Reads the file anew at each call, so it shows what the latest run left.
    std::string page() const { return ReadHostFile(www + "/index.html"); }
};

// Two of the five records in MixedList must stay off the page: the one with attribute 1 and the
// one with attribute 2. The same run checks the rows, the head, the policy, the time of drawing
// and callers.json.
TEST_F(CallersWebTest, ThePageListsTheCallsTheDoorListsInItsOrderEscapedAndInUtf8)
{
    writeList(MixedList);
    ProgramRun drawn = run({"web", www});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_EQ(drawn.out, "");
    std::string html = page();
    // Without the door's folder: user names, "local", "new", no picture.
    std::vector<std::vector<std::string>> expected = {
        {"Ann &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;", "Wien &quot;Mitte&quot;", "14400", "09:00", "", "new"},
        {"Bob Local", "", "local", "09:20", "", "5"},
        {"J\xc3\xbcrgen", "K\xc3\xb6ln", "2400", "09:30", "", "12"},
    };
    EXPECT_EQ(rowsOf(html), expected) << html;
    // Covers both left-out records by name and handle, and any trace of a picture, as no door
    // folder was given to draw one from.
    for (const char* never : {"Secret", "Shadow", "Odd", "<script", "<img", "callers.png"})
        EXPECT_EQ(html.find(never), std::string::npos) << never << "\n" << html;
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n")) << html;
    EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
    std::smatch policy;
    ASSERT_TRUE(std::regex_search(html, policy, std::regex("Content-Security-Policy\" content=\"([^\"]*)\"")));
    // A position of 0 means the policy opens with default-src 'none'. As the word "script" occurs
    // nowhere after it, no directive allows scripts again, and without "unsafe" the inline style
    // cannot be let in by 'unsafe-inline'.
    EXPECT_EQ(policy[1].str().find("default-src 'none'"), 0u) << policy[1];
    EXPECT_EQ(policy[1].str().find("script"), std::string::npos) << policy[1];
    EXPECT_EQ(policy[1].str().find("unsafe"), std::string::npos) << policy[1];
    EXPECT_NE(html.find("<th scope=\"col\">Name</th><th scope=\"col\">City</th><th scope=\"col\">Speed</th>"
                        "<th scope=\"col\">Logon</th><th scope=\"col\">Logoff</th><th scope=\"col\">Calls</th>"),
              std::string::npos);
    // The time it was made, in the program's local time (UTC here).
    std::smatch made;
    ASSERT_TRUE(std::regex_search(html, made, std::regex("Made <time datetime=\"(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)"
                                                         "\\+00:00\">\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d UTC</time>")))
        << html;
    // Zeroed first, since strptime sets just the fields its format names.
    std::tm when{};
    ASSERT_NE(strptime(made[1].str().c_str(), "%Y-%m-%dT%H:%M:%S", &when), nullptr);
    // timegm reads the fields as UTC; mktime would shift them by the zone the test itself runs in.
    // Two minutes leave room for a slow machine.
    EXPECT_LT(std::abs(std::difftime(timegm(&when), std::time(nullptr))), 120.0);
    EXPECT_TRUE(html.ends_with("</main>\n</body>\n</html>\n"));

    // callers.json: list --json's lines of the calls shown, with their
    // numbers in the list, without the handle the page does not show.
    ProgramRun listed = run({"list", "--json"});
    std::vector<json> all = jsonLines(listed.out), published = jsonLines(ReadHostFile(www + "/callers.json"));
    std::vector<json> expectedJson;
    // Positions in MixedList, counted from 0: 1 is Secret Sysop and 4 is Odd Attribute, the two
    // that are not shown. Taking whole lines from list --json keeps each call's number there, gaps
    // included.
    for (std::size_t i : {0u, 2u, 3u}) {
        json line = all[i];
        line.erase("handle");
        expectedJson.push_back(line);
    }
    EXPECT_EQ(published, expectedJson);
}

// One set of door settings with the page it must give: the four texts go into the door's record,
// heading and rows are looked for in the HTML, and jsonKeys in each line of callers.json. Empty
// jsonKeys means that a line holds neither name nor handle.
struct SettingsCase {
    const char* nameKind;
    const char* localCalls;
    const char* localCallText;
    const char* newCallText;
    const char* heading;
    std::vector<std::vector<std::string>> rows;   // name, speed, calls
    std::vector<std::string> jsonKeys;            // of the names
};

// GoogleTest finds this function by the type of its argument and uses it to describe a case;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << "HANDLE/NAME \"" << c.nameKind << "\", LOCAL CALLS \"" << c.localCalls << "\"";
}

std::string settingsCaseName(const ::testing::TestParamInfo<SettingsCase>& info)
{
    // Picked by position, so the names must keep the order and number of the cases in Values.
    // GoogleTest allows letters, digits and underscores in them, which rules out using the
    // settings' own texts.
    static const char* const names[] = {"Names", "HandlesWithoutLocalCalls", "NoName", "NoCallListed"};
    return names[info.index];
}

class CallersWebSettingsTest : public CallersWebTest, public ::testing::WithParamInterface<SettingsCase> {};

// The door's HANDLE/NAME, SHOW/HiDE local calls and its two texts (the
// new-caller text cut to the five characters the door draws).
INSTANTIATE_TEST_SUITE_P(
    DoorSettings, CallersWebSettingsTest,
    ::testing::Values(
        SettingsCase{"NAME  ", "SHOW THEM", "LOCAL", "NEW", "Name",
                     {{"Ann", "14400", "NEW"}, {"Bob Local", "LOCAL", "5"}, {"J\xc3\xbcrgen", "2400", "12"}},
                     {"name"}},
        SettingsCase{"HANDLE", "HiDE THEM", "Lokal", "NEUER!", "Handle",
                     {{"Annie &amp; Co", "14400", "NEUER"}, {"Juergen", "2400", "12"}},
                     {"handle"}},
        SettingsCase{"NICK", "SHOW THEM", "LOCAL", "NEW", "Name",
                     {{"", "14400", "NEW"}, {"", "LOCAL", "5"}, {"", "2400", "12"}},
                     {}},
        SettingsCase{"NAME  ", "SHOW ALL", "LOCAL", "NEW", "Name", {}, {"name"}}),
    settingsCaseName);

// In the HANDLE case the local call of Bob disappears and "NEUER!" is cut to "NEUER". With NICK,
// which is neither kind, the rows stay but their name cells are empty, under the heading Name.
// "SHOW ALL" is neither of the two local-call settings used in the other cases, and no call is
// listed at all.
TEST_P(CallersWebSettingsTest, ThePageFollowsTheDoorsListSettings)
{
    const SettingsCase& c = GetParam();
    makeDoor([&](bbsfiles::ConfigRecord& r) {
        r.NameKind.assign(c.nameKind);
        r.LocalCalls.assign(c.localCalls);
        r.LocalCallText.assign(c.localCallText);
        r.NewCallText.assign(c.newCallText);
    });
    std::vector<LastCallRecord> records = MixedList;
    // Only the name is made plain. The handle stays "Annie & Co", so the HANDLE case still meets a
    // character that must be escaped.
    records[0].UserName = "Ann";
    writeList(records);
    ProgramRun drawn = run({"web", www, "--door", door});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    std::string html = page();
    // Keeps the columns for name, speed and calls out of the six. at() throws on a row with fewer
    // cells instead of reading past its end.
    std::vector<std::vector<std::string>> shown;
    for (const auto& row : rowsOf(html))
        shown.push_back({row.at(0), row.at(2), row.at(5)});
    EXPECT_EQ(shown, c.rows) << html;
    if (c.rows.empty())
        EXPECT_NE(html.find("<p>No calls to show.</p>"), std::string::npos) << html;
    else
        EXPECT_NE(html.find(std::string("<th scope=\"col\">") + c.heading + "</th>"), std::string::npos) << html;
    std::vector<json> published = jsonLines(ReadHostFile(www + "/callers.json"));
    // In the case without rows the loop below has nothing to look at, so this count is what proves
    // callers.json empty.
    EXPECT_EQ(published.size(), c.rows.size());
    for (const json& line : published) {
        std::vector<std::string> keys;
        // The keys are gathered in this fixed order, whatever their order in the line, so they can
        // be compared with the expected list directly.
        for (const char* key : {"name", "handle"})
            if (line.contains(key))
                keys.push_back(key);
        EXPECT_EQ(keys, c.jsonKeys) << line;
    }
}

// The preview's first page of the list without its hidden callers, even
// for a door whose HiDDEN FLAG lists them.
TEST_F(CallersWebTest, ThePictureIsThePreviewsFirstPageOfTheListWithoutItsHiddenCallers)
{
    // With this flag the door itself would draw hidden callers, so leaving them out of the picture
    // must be the work of the web command.
    makeDoor([](bbsfiles::ConfigRecord& r) { r.HiddenFlag = 1; });
    std::vector<LastCallRecord> records, shown;
    for (int i = 1; i <= 30; ++i) {
        // Every third call from the first is hidden: 1, 4, 7 and so on to 28, ten in all. The
        // other twenty also go into the second list.
        records.push_back(call("Caller " + std::to_string(i), "Handle " + std::to_string(i), "Town", 2400, i, "10:00",
                               i % 3 == 1 ? LastCallHiddenAttribute : 0));
        if (records.back().Attribute == 0)
            shown.push_back(records.back());
    }
    // writeList writes to one fixed path. The short list is therefore written first and renamed
    // out of the way, and then the full list takes its place as the one the program reads.
    writeList(shown);
    std::string shownList = scratch.file("shown.bbs");
    fs::rename(list, shownList);
    writeList(records);
    ProgramRun drawn = run({"web", www, "--door", door});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_EQ(namesIn(www), (std::set<std::string>{"index.html", "callers.png", "callers.json"}));
    std::string picture = ReadHostFile(www + "/callers.png");

    // Runs the preview directly, with the same door and zone as the web command, and returns the
    // bytes of its first page. Both calls write to the same file name, so the content is read
    // before the next call replaces it.
    auto previewOf = [&](const std::string& file) {
        std::string own = scratch.makeDirectory("own");
        auto previewed = testing_support::RunCommand(
            "TZ=UTC " + ShellQuoted(std::string(KESTRIVA_BUILD_DIR) + "/kestriva-preview") + " " +
            ShellQuoted(door + "/") + " --lastcall " + ShellQuoted(file) + " --out " + ShellQuoted(own + "/page") +
            " --page 1");
        // An ASSERT returns without a value and would not compile in a lambda that returns a
        // string; a failed preview is reported by EXPECT and the run goes on.
        EXPECT_EQ(previewed.code, 0) << previewed.output;
        return ReadHostFile(own + "/page-1.png");
    };
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both binary pictures on a
    // difference.
    EXPECT_TRUE(picture == previewOf(shownList)) << "callers.png differs from the preview's page 1";
    // The counterpart of the check above: with the full list this door draws another picture. If
    // both were alike, the first comparison would hold even with the hidden callers left in.
    EXPECT_FALSE(picture == previewOf(list)) << "the door lists no hidden caller: the test shows nothing";
    // The picture's own size, and words for who cannot see it.
    EXPECT_NE(page().find("<p><img src=\"callers.png\" width=\"720\" height=\"400\" alt=\"The first page of the list"),
              std::string::npos)
        << page();
    // Thirty calls less the ten hidden ones.
    EXPECT_EQ(rowsOf(page()).size(), 20u);
}

// Each of the three output names starts out as a symbolic link to the same victim file. Opening
// such a name for writing would change the victim; the test wants the links replaced by files of
// their own and the victim unchanged.
TEST_F(CallersWebTest, FilesAreWrittenWholeUnderTheirNamesNeverThroughALinkAndNothingElseIsTouched)
{
    makeDoor();
    writeList(MixedList);
    std::string victim = scratch.write("victim", "not to be written");
    testing_support::WriteHostFile(www + "/other.txt", "the sysop's own");
    for (const char* name : {"index.html", "callers.json", "callers.png"})
        fs::create_symlink(victim, www + "/" + name);
    // The umask belongs to the process and is inherited by the program started here. 077 would cut
    // a new file down to its owner's rights. It is put back before the first ASSERT, which could
    // leave the test early and pass the strict mask on to later tests.
    mode_t mask = ::umask(077);
    ProgramRun drawn = run({"web", www, "--door", door});
    ::umask(mask);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_EQ(ReadHostFile(victim), "not to be written");
    EXPECT_EQ(ReadHostFile(www + "/other.txt"), "the sysop's own");
    EXPECT_EQ(namesIn(www), (std::set<std::string>{"index.html", "callers.png", "callers.json", "other.txt"}));
    for (const char* name : {"index.html", "callers.json", "callers.png"}) {
        struct stat info{};
        // lstat looks at the name itself. stat would follow a link that was left in place and
        // report the victim, which is a regular file too.
        ASSERT_EQ(::lstat((www + "/" + name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        // For the web server to read, whatever the umask.
        EXPECT_EQ(info.st_mode & 07777, 0644u) << name;
    }
    // The door of a first installation shows handles.
    EXPECT_NE(page().find("<td>Juergen</td>"), std::string::npos) << page();
}

// The steps build on each other: every command works on the list the one before it left, and the
// page is read again after each.
TEST_F(CallersWebTest, EveryChangeWithWebRedrawsThePage)
{
    auto names = [&] {
        std::vector<std::string> found;
        // Column 0 is the name and column 4 the logoff time, so an open call ends in a bare bar,
        // as in "Ann|".
        for (const auto& row : rowsOf(page()))
            found.push_back(row.at(0) + "|" + row.at(4));
        return found;
    };
    ASSERT_EQ(run({"add", "--name", "Ann", "--speed", "2400", "--logon", "10:00", "--web", www}).exitCode, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann|"}));
    // The option is given in its other form here, joined to its value by an equals sign.
    ASSERT_EQ(run({"add", "--name", "Bob", "--speed", "2400", "--logon", "10:05", "--web=" + www}).exitCode, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann|", "Bob|"}));
    // No name is given, and the logoff time goes to Bob, the later of the two open calls; Ann's
    // stays blank.
    ASSERT_EQ(run({"end", "--logoff", "10:30", "--web", www}).exitCode, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann|", "Bob|10:30"}));
    ASSERT_EQ(run({"hide", "Ann", "--web", www}).exitCode, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bob|10:30"}));
    ASSERT_EQ(run({"unhide", "Ann", "--web", www}).exitCode, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann|", "Bob|10:30"}));
    // The number is a call's place in the list, counted from 1, so it is Ann who goes.
    ASSERT_EQ(run({"remove", "1", "--web", www}).exitCode, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bob|10:30"}));

    json user = {{"stats", {{"total_logons", 3}}}, {"alias", "Kiwi"}, {"name", "Kevin Kiwi"}, {"location", "Auckland"}};
    // An hour before now, so the entry is recent whenever the test runs.
    json logon = {{"time", std::time(nullptr) - 3600}, {"protocol", "Telnet"}, {"user", user}, {"node", 2}};
    scratch.write("data/logon.jsonl", logon.dump() + "\n");
    ProgramRun imported = run({"import", "synchronet", scratch.file("data"), "--web", www});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // Bob's row from the steps before is gone after the import; the one imported call is all the
    // page shows.
    EXPECT_EQ(rowsOf(page()).size(), 1u);
    EXPECT_NE(page().find("<td>Kevin Kiwi</td>"), std::string::npos) << page();
}

// Each case breaks the page in another way and is run twice: through add, where the recorded call
// must survive and the exit code stays 0, and through web, where the same trouble gives exit code
// 1.
TEST_F(CallersWebTest, APageThatCannotBeDrawnNeverLosesTheCall)
{
    struct Case {
        std::string what;
        // Begins with "--web" and its folder, so web[1] is the folder; further options follow. The
        // loop relies on this order when it builds the web command.
        std::vector<std::string> web;      // the options of the page
        bool pageWithoutPicture;           // written, but without its picture
    };
    // Its files path names a folder that is not there: the door ends on its
    // missing control file, and the preview with it.
    std::string broken = scratch.makeDirectory("broken");
    // Starts from a plain configuration and changes one field, so the files path is what sets this
    // door apart.
    bbsfiles::ConfigRecord record = testing_support::PlainConfig();
    record.FilesPath.assign(scratch.file("gone") + "/");
    bbsfiles::ConfigImage image = bbsfiles::EncodeConfigRecord(record);
    testing_support::WriteHostFile(broken + "/KESTRIVA.DAT", std::string(image.begin(), image.end()));
    std::vector<Case> cases = {
        {"web folder", {"--web", scratch.file("missing")}, false},
        {"door folder", {"--web", www, "--door", scratch.file("nodoor")}, false},
        {"broken door", {"--web", www, "--door", broken}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the page an earlier case may have left, so its presence further down speaks
        // for this case alone. The list is kept from case to case, which is why each caller's name
        // carries the name of its case.
        fs::remove(www + "/index.html");
        std::vector<std::string> add = {"add", "--name", "Caller of " + c.what, "--speed", "2400"};
        add.insert(add.end(), c.web.begin(), c.web.end());
        ProgramRun added = run(add);
        // The list's change decides the exit code: the call is recorded.
        EXPECT_EQ(added.exitCode, 0) << added.err;
        EXPECT_NE(added.err.find("the list is changed; the web page in"), std::string::npos) << added.err;
        std::vector<LastCallRecord> records = RecordsOf(list);
        ASSERT_FALSE(records.empty());
        // A new call is put at the end of the list, so the last record must be this one.
        EXPECT_EQ(records.back().UserName, "Caller of " + c.what);

        // The web command itself says it failed.
        std::vector<std::string> web = {"web", c.web[1]};
        // Turns the options of add into those of web: "--web F --door D" becomes "web F --door D".
        // For the first case nothing follows the folder and the inserted range is empty.
        web.insert(web.end(), c.web.begin() + 2, c.web.end());
        ProgramRun drawn = run(web);
        EXPECT_EQ(drawn.exitCode, 1) << drawn.err;
        // The missing web folder and the missing door folder stop the page altogether; the broken
        // door costs just the picture.
        EXPECT_EQ(fs::exists(www + "/index.html"), c.pageWithoutPicture);
        if (c.pageWithoutPicture) {
            EXPECT_NE(drawn.err.find("without its picture"), std::string::npos) << drawn.err;
            EXPECT_EQ(page().find("<img"), std::string::npos);
            EXPECT_NE(page().find("Caller of " + c.what), std::string::npos);
        }
        // No scratch folder or half file stays behind.
        for (const std::string& name : namesIn(www))
            EXPECT_TRUE(name == "index.html" || name == "callers.json") << name;
    }
}

TEST_F(CallersWebTest, WithoutAPreviewBesideItOrOnThePathThePageHasNoPicture)
{
    makeDoor();
    writeList(MixedList);
    std::string alone = scratch.makeDirectory("alone");
    // Copied into a folder of its own, so there is no preview next to the program that runs.
    fs::copy_file(CallersProgram(), alone + "/kestriva-callers");
    fs::permissions(alone + "/kestriva-callers", fs::perms::owner_all);
    // PATH is set for this one command and names a folder the test never makes, so the preview
    // cannot be found there either. The program itself is started by its full path and needs no
    // PATH.
    auto drawn = testing_support::RunCommand("PATH=" + ShellQuoted(scratch.file("nothing")) + " " +
                                             ShellQuoted(alone + "/kestriva-callers") + " --file " +
                                             ShellQuoted(list) + " web " + ShellQuoted(www) + " --door " +
                                             ShellQuoted(door));
    // Exit code 1 reports the missing picture, yet the page is written with its three rows.
    EXPECT_EQ(drawn.code, 1) << drawn.output;
    EXPECT_NE(drawn.output.find("cannot start kestriva-preview"), std::string::npos) << drawn.output;
    EXPECT_EQ(page().find("<img"), std::string::npos);
    EXPECT_EQ(rowsOf(page()).size(), 3u);
}

TEST_F(CallersWebTest, UsageErrorsOfTheWebOptions)
{
    // Among these are a web folder given twice, --web on a command that changes nothing, --door
    // without --web, and an empty value in both forms of writing an option.
    const std::vector<std::vector<std::string>> wrong = {
        {"web"},
        {"web", www, "more"},
        {"web", www, "--web", www},
        {"list", "--web", www},
        {"add", "--name", "X", "--door", door},
        {"add", "--name", "X", "--web", ""},
        {"web", www, "--door="},
        {"web", www, "--json"},
    };
    for (const auto& arguments : wrong) {
        ProgramRun r = run(arguments);
        // 2 stands for a wrong command line, apart from the 1 of a page that could not be drawn.
        EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(arguments) << r.err;
        EXPECT_FALSE(fs::exists(www + "/index.html"));
    }
    // The test never writes a list itself, so the file would exist only if one of the wrong add
    // commands had recorded its call.
    EXPECT_FALSE(fs::exists(list));
}

// The policy admits the page's style by its hash: a change of the style
// needs the new hash.
TEST(CallersWebPageTest, ThePolicysHashIsTheStylesSha256)
{
    testing_support::ScratchDirectory scratch{"web-style"};
    // Written out byte for byte, since a policy hash covers the exact text of the style element;
    // one space more gives another hash.
    std::string style = scratch.write("style.css", callers::WebPageStyle);
    std::string hash = testing_support::CommandOutput(
        "python3 -c 'import base64,hashlib,sys; print(\"sha256-\" + base64.b64encode(hashlib.sha256("
        "open(sys.argv[1], \"rb\").read()).digest()).decode())' " +
        ShellQuoted(style));
    // print ends its output with a line feed, which the constant does not have.
    EXPECT_EQ(hash, std::string(callers::WebPageStyleHash) + "\n");
}

} // namespace
