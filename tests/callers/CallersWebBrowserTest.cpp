// The web page in a real browser (headless chromium, served by a loopback
// HTTP server): the rows a visitor sees, the picture loaded, nothing wider
// than a phone's screen; and twenty calls recorded at once while the
// browser loads the page again and again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <set>

#include "tests/callers/CallersProgram.h"
#include "tests/callers/WebBrowser.h"
#include "tests/callers/WebPageFixture.h"
#include "tests/callers/WebServer.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

using namespace callers_test;
using nlohmann::json;

namespace {

// The first test also expects the page's clientWidth to equal PhoneWidth, so its sideways check is
// known to be made at this width and not at a wider default of the browser.
constexpr int PhoneWidth = 360, PhoneHeight = 740;

// What the page shows, read in the browser through its DOM.
const char* const PageState = R"(({
  rows: [...document.querySelectorAll('tbody tr')].map(tr => [...tr.cells].map(td => td.textContent)),
  headings: [...document.querySelectorAll('thead th')].map(th => th.textContent),
  pictures: [...document.images].map(i => ({complete: i.complete, width: i.naturalWidth, alt: i.alt})),
  scrollWidth: document.documentElement.scrollWidth,
  clientWidth: document.documentElement.clientWidth,
  lang: document.documentElement.lang,
  scripts: document.scripts.length,
  made: document.querySelector('p.made') ? document.querySelector('p.made').textContent : null,
  collapse: getComputedStyle(document.querySelector('table') || document.body).borderCollapse
}))";

// Name and handle get the same text, so a row reads the same whichever of the two the door shows.
// The fixed times are repeated in the expected rows.
LastCallRecord call(const std::string& name, const std::string& city, uint16_t speed, int32_t calls,
                    uint8_t attribute = 0)
{
    LastCallRecord r;
    r.UserName = name;
    r.Handle = name;
    r.City = city;
    r.ConnectSpeed = speed;
    r.TimesCalled = calls;
    r.LogonTime = "21:12";
    r.LogoffTime = "21:40";
    r.Attribute = attribute;
    return r;
}

class CallersWebBrowserTest : public WebPageTest {
protected:
    CallersWebBrowserTest() : WebPageTest("web-browser") {}

    // Runs before each test body, so the folder that webArguments names with --door is there by
    // then.
    void SetUp() override { makeDoor(); }

    std::vector<std::string> webArguments() const { return {"--file", list, "web", www, "--door", door}; }
};

// The page is drawn by the program, served, loaded, and read back through the DOM. textContent
// gives a cell's text after the browser has parsed it, so a name that was escaped properly comes
// back exactly as it was recorded.
TEST_F(CallersWebBrowserTest, APhoneShowsTheRowsAsTextThePictureAndNoSideways)
{
    // Names and towns as long as the record holds, without a space to
    // break at; markup, ampersands and quotes in a name.
    std::string longName(35, 'W'), longCity(25, 'M');
    // Four records, three rows: the one with attribute 1 must not appear. Speed 0 is expected as
    // LOCAL and a first call as NEW. The bytes 0x94 and 0x81 must reach the browser as the UTF-8
    // pairs c3 b6 and c3 bc.
    writeList({
        call("<script>document.title=1</script>", "A&B \"Q\" 'R'", 14400, 1),
        call("Hidden Sysop", "Secret Town", 33600, 9, 1),
        call(longName, longCity, 0, 123456789),
        call("K\x94nig", "M\x81nchen", 2400, 3),
    });
    ProgramRun drawn = RunCallers(webArguments());
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;

    // Declared before the browser, so it is destroyed after it and the page can be served for as
    // long as the browser lives.
    LoopbackWebServer server(www);
    ASSERT_TRUE(server.running()) << server.why();
    WebBrowser browser(PhoneWidth, PhoneHeight);
    // A machine without a browser skips the test here instead of failing it; GTEST_SKIP leaves the
    // test body at once.
    if (!browser.running())
        GTEST_SKIP() << "no browser could start: " << browser.why();
    ASSERT_TRUE(browser.load(server.url())) << browser.why() << "\n" << server.log();
    auto state = browser.evaluate(PageState);
    ASSERT_TRUE(state) << browser.why();

    // Each inner list has six elements. The json library takes a braced list for an object when
    // all its elements are pairs that begin with a string, so a table of two columns written this
    // way would turn into an object.
    json rows = {
        {"<script>document.title=1</script>", "A&B \"Q\" 'R'", "14400", "21:12", "21:40", "NEW"},
        {longName, longCity, "LOCAL", "21:12", "21:40", "123456789"},
        {"K\xc3\xb6nig", "M\xc3\xbcnchen", "2400", "21:12", "21:40", "3"},
    };
    EXPECT_EQ((*state)["rows"], rows) << state->dump(1);
    EXPECT_EQ((*state)["headings"], json({"Handle", "City", "Speed", "Logon", "Logoff", "Calls"}));
    // One name holds a script tag; a count of zero shows that it became text and not an element.
    EXPECT_EQ((*state)["scripts"], 0);
    EXPECT_EQ((*state)["lang"], "en");
    EXPECT_NE((*state)["made"], nullptr);
    // The style is inside the page and the policy lets it apply.
    EXPECT_EQ((*state)["collapse"], "collapse");
    ASSERT_EQ((*state)["pictures"].size(), 1u) << state->dump(1);
    EXPECT_EQ((*state)["pictures"][0]["complete"], true);
    // A broken image counts as complete too, but its natural width is 0; the width is what shows
    // that the picture was decoded.
    EXPECT_GT((*state)["pictures"][0]["width"].get<int>(), 0);
    EXPECT_FALSE((*state)["pictures"][0]["alt"].get<std::string>().empty());
    // Nothing wider than the phone's screen.
    EXPECT_LE((*state)["scrollWidth"].get<int>(), (*state)["clientWidth"].get<int>()) << state->dump(1);
    EXPECT_EQ((*state)["clientWidth"], PhoneWidth);

    // Had the script in the first name run, the title would now be "1".
    auto title = browser.evaluate("document.title");
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "Last callers");
    std::string shot = browser.screenshot();
    // A PNG begins with a signature of eight bytes, with the letters PNG in the second to fourth.
    ASSERT_GT(shot.size(), 8u);
    EXPECT_EQ(shot.substr(1, 3), "PNG");
    testing_support::WriteHostFile(scratch.file("phone.png"), shot);
}

TEST_F(CallersWebBrowserTest, TwentyCallsAtOnceWhileTheBrowserReloadsEachLoadAWholePageNoCallLost)
{
    constexpr int Calls = 20;
    // An empty list is drawn first, so the browser has a page to load before any of the calls is
    // recorded.
    writeList({});
    ASSERT_EQ(RunCallers(webArguments()).exitCode, 0);
    LoopbackWebServer server(www);
    ASSERT_TRUE(server.running()) << server.why();
    WebBrowser browser(PhoneWidth, PhoneHeight);
    if (!browser.running())
        GTEST_SKIP() << "no browser could start: " << browser.why();
    ASSERT_TRUE(browser.load(server.url())) << browser.why();

    // StartCallers gives back a process id for each call, so all twenty run side by side and are
    // collected in the loop below.
    std::vector<pid_t> adders;
    for (int i = 0; i < Calls; ++i)
        adders.push_back(StartCallers({"--file", list, "add", "--keep", std::to_string(Calls), "--name",
                                       "Caller " + std::to_string(i), "--speed", "2400", "--logon", "12:00", "--web",
                                       www, "--door", door}));
    std::set<pid_t> running(adders.begin(), adders.end());
    std::vector<int> codes;
    int loads = 0;
    std::size_t seen = 0;
    // Each pass loads the page, checks it, and then collects the processes that have ended.
    while (!running.empty() || loads == 0) {
        ASSERT_TRUE(browser.reload()) << browser.why();
        auto state = browser.evaluate(PageState);
        ASSERT_TRUE(state) << browser.why();
        ++loads;
        // A whole page: its last paragraph there, and the picture with it.
        EXPECT_NE((*state)["made"], nullptr) << "load " << loads;
        std::size_t rows = (*state)["rows"].size();
        // Calls are only added here, so the row count may never fall. A page drawn from an older
        // list that replaced a newer one would show up as fewer rows than seen.
        EXPECT_GE(rows, seen) << "load " << loads;
        seen = std::max(seen, rows);
        if (rows > 0) {
            ASSERT_EQ((*state)["pictures"].size(), 1u) << "load " << loads;
            EXPECT_GT((*state)["pictures"][0]["width"].get<int>(), 0) << "load " << loads;
        }
        // erase returns the iterator after the one removed; the loop moves on by itself only when
        // nothing was erased.
        for (auto pid = running.begin(); pid != running.end();) {
            int status = 0;
            // With WNOHANG waitpid returns 0 for a process still running, so the reloads go on
            // meanwhile.
            if (::waitpid(*pid, &status, WNOHANG) == *pid) {
                // A process ended by a signal has no exit code; -1 makes the comparison with
                // twenty zeros fail.
                codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
                pid = running.erase(pid);
            } else {
                ++pid;
            }
        }
    }
    EXPECT_EQ(codes, std::vector<int>(Calls, 0));
    std::cout << "[ info ] " << loads << " loads while " << Calls << " calls were recorded\n";

    // The last load in the loop may have come before the last call was written, so the final rows
    // are read from a fresh load.
    ASSERT_TRUE(browser.reload()) << browser.why();
    auto state = browser.evaluate(PageState);
    ASSERT_TRUE(state);
    std::set<std::string> names;
    for (const auto& row : (*state)["rows"])
        names.insert(row[0].get<std::string>());
    std::set<std::string> expected;
    for (int i = 0; i < Calls; ++i)
        expected.insert("Caller " + std::to_string(i));
    EXPECT_EQ(names, expected);
    // The set of names would hide a call recorded twice; the count of records in the list does
    // not.
    EXPECT_EQ(RecordsOf(list).size(), static_cast<std::size_t>(Calls));
}

} // namespace
