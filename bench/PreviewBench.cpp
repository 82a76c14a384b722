// The whole preview of the demo installation, as `make preview` runs it:
// the program started, the door run to its end on the preview's clock, three
// pages drawn and every file written. Median wall time of several runs, and
// the same with the demo's delays made long (they must not count).
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "common/ConfigFile.h"
#include "common/SampleInstallation.h"
#include "tests/support/ScratchDirectory.h"

namespace {

constexpr int Rounds = 9;

double medianSeconds(const std::string& command)
{
    std::vector<double> seconds;
    for (int i = 0; i < Rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::exit(1);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

std::string previewCommand(const testing_support::ScratchDirectory& drive)
{
    return "cd " + drive.file("KESTRIVA") + " && KESTRIVA_DRIVE_C=" + drive.path() + " RA='C:\\RA' " +
           KESTRIVA_BUILD_DIR "/kestriva-preview 'C:\\KESTRIVA\\' --date 1996-12-24 --out " + drive.file("page") +
           " >/dev/null";
}

} // namespace

int main()
{
    testing_support::ScratchDirectory drive;
    std::string make = KESTRIVA_BUILD_DIR "/tools/make-demo-installation " + drive.path();
    if (std::system(make.c_str()) != 0)
        return 1;
    ReportBenchResult("preview of the demo, 3 pages (median)", medianSeconds(previewCommand(drive)) * 1000, "ms");

    kestriva::ConfigRecord slow = kestriva::SampleConfig("C:\\KESTRIVA\\");
    slow.FlashDelay = 2000;
    slow.PromptDelay = 5000;
    kestriva::ConfigImage image = kestriva::EncodeConfigRecord(slow);
    drive.write("KESTRIVA/KESTRIVA.DAT", std::string(image.begin(), image.end()));
    ReportBenchResult("the same with delays of 2 s per flash and 5 s per prompt step (median)",
                      medianSeconds(previewCommand(drive)) * 1000, "ms");
    return 0;
}
