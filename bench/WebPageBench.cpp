// The cost of one web page of the list, as `kestriva-callers web` draws it
// after a call: for a list of 16 and of 100 records, the whole page with
// its picture (the program started, the list read under its lock, the
// preview run as a child for the picture, three files written), the table
// alone (no door named, no picture), and beside them kestriva-preview
// drawing the same first page of the same list on its own: the picture is
// most of the page's cost.
#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchReport.h"
#include "bbsfiles/LastCallRecord.h"
#include "tests/support/ChildSpawn.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

namespace {

constexpr int Rounds = 15;

// One run of the program, its output nowhere; its wall time in ms.
double runMs(std::vector<std::string> arguments)
{
    testing_support::ChildSpawn child(std::move(arguments));
    child.open(0, "/dev/null", O_RDONLY).open(1, "/dev/null", O_WRONLY);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = child.start();
    if (pid < 0)
        std::exit(1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit(1);
    return ms;
}

std::vector<double> rounds(const std::vector<std::string>& arguments)
{
    std::vector<double> ms;
    runMs(arguments);   // the page cache warmed
    for (int i = 0; i < Rounds; ++i)
        ms.push_back(runMs(arguments));
    return ms;
}

std::string listOf(int records)
{
    std::string bytes;
    for (int i = 1; i <= records; ++i) {
        LastCallRecord r;
        r.LineNumber = static_cast<uint8_t>(i % 8 + 1);
        r.UserName = "Caller Number " + std::to_string(i);
        r.Handle = "Handle " + std::to_string(i);
        r.City = "Town of " + std::to_string(i);
        r.ConnectSpeed = static_cast<uint16_t>(i % 5 == 0 ? 0 : 14400);
        r.TimesCalled = i;
        r.LogonTime = "21:12";
        r.LogoffTime = "21:40";
        r.Attribute = i % 10 == 0 ? LastCallHiddenAttribute : 0;
        auto encoded = EncodeLastCallRecord(r);
        bytes.append(encoded.begin(), encoded.end());
    }
    return bytes;
}

} // namespace

int main()
{
    testing_support::ScratchDirectory scratch("web-bench", "/tmp");
    std::string door = scratch.file("door"), www = scratch.makeDirectory("www"), own = scratch.makeDirectory("own");
    if (std::system((KESTRIVA_BUILD_DIR "/kestriva-setup --init " + door + " >/dev/null").c_str()) != 0)
        return 1;
    const std::string callers = KESTRIVA_BUILD_DIR "/kestriva-callers", preview = KESTRIVA_BUILD_DIR "/kestriva-preview";
    for (int records : {16, 100}) {
        std::string list = scratch.write("LASTCALL-" + std::to_string(records) + ".BBS", listOf(records));
        std::string of = " (" + std::to_string(records) + " records, median)";
        ReportBenchMedian("web page with its picture" + of, rounds({callers, "--file", list, "web", www, "--door", door}),
                          "ms");
        ReportBenchMedian("web page without a picture" + of, rounds({callers, "--file", list, "web", www}), "ms");
        ReportBenchMedian("kestriva-preview of the same first page" + of,
                          rounds({preview, door + "/", "--lastcall", list, "--out", own + "/page", "--page", "1"}),
                          "ms");
    }
    return 0;
}
