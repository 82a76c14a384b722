// The preview's time per page for a 1 MB screen, against libansilove alone
// drawing those bytes: the door, its caller and the page detection cost what
// lies between the two.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "preview/PagePicture.h"
#include "tests/support/ScratchDirectory.h"

namespace {

// An odd count makes the median a time that was really measured: of 5 sorted times, the one at
// index 2.
constexpr int Rounds = 5;
constexpr std::size_t ScreenBytes = 1024 * 1024;

using Clock = std::chrono::steady_clock;

// Takes its values by copy, so sorting leaves the caller's times in run order. The list must not
// be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Rows of coloured text, cursor moves among them, to 1 MB.
std::string largeScreen()
{
    std::string screen = "\x1b[0m\x1b[2J";
    // The size is tested before a row is added, so the last row is whole and the screen ends less
    // than one row past 1 MB.
    for (int row = 0; screen.size() < ScreenBytes; ++row) {
        screen += "\x1b[" + std::to_string(row % 20 + 1) + ";1H\x1b[1;3" + std::to_string(row % 7 + 1) + "m";
        for (int column = 0; column < 79; ++column)
            screen.push_back(static_cast<char>(column % 2 ? 0xB1 : 'A' + row % 26));
    }
    return screen;
}

int pagesWritten(const testing_support::ScratchDirectory& drive)
{
    int pages = 0;
    // Counts up from page 1 to the first number without a file, so a gap would hide the pages
    // after it.
    while (std::filesystem::exists(drive.file("page-" + std::to_string(pages + 1) + ".png")))
        ++pages;
    return pages;
}

} // namespace

int main()
{
    testing_support::ScratchDirectory drive;
    std::string make = KESTRIVA_BUILD_DIR "/tools/make-demo-installation " + drive.path();
    if (std::system(make.c_str()) != 0)
        return 1;
    std::string screen = largeScreen();
    // Written after the demo is made, so nothing that tool writes can replace it.
    drive.write("KESTRIVA/LASTCALL.ANS", screen);
    std::string command = "cd " + drive.file("KESTRIVA") + " && KESTRIVA_DRIVE_C=" + drive.path() + " RA='C:\\RA' " +
                          KESTRIVA_BUILD_DIR "/kestriva-preview 'C:\\KESTRIVA\\' --date 1996-12-24 --out " +
                          drive.file("page") + " >/dev/null";

    std::vector<double> preview;
    int pages = 0;
    for (int i = 0; i < Rounds; ++i) {
        auto start = Clock::now();
        int status = std::system(command.c_str());
        preview.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
        pages = pagesWritten(drive);
    }
    // Both figures per page below divide by this count.
    if (pages == 0)
        return 1;

    std::vector<double> ansilove;
    for (int i = 0; i < Rounds; ++i) {
        std::string problem;
        auto start = Clock::now();
        if (!preview::DrawPage(screen, problem))
            return 1;
        ansilove.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    // The same run drawing only its first page: the rest is the door's.
    std::vector<double> onePicture;
    for (int i = 0; i < Rounds; ++i) {
        auto start = Clock::now();
        if (std::system((command + " --page 1").c_str()) != 0)
            return 1;
        onePicture.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    // The program's start and the door's run are spread over the pages: 900 ms for 3 pages counts
    // as 300 ms each.
    double perPage = median(preview) / pages;
    ReportBenchResult("preview of a 1 MB screen, per page (median)", perPage, "ms");
    ReportBenchResult("libansilove alone, the 1 MB screen (median)", median(ansilove), "ms");
    ReportBenchResult("preview per page / libansilove alone", perPage / median(ansilove), "ratio");
    // With 400 ms for the one-page run, 250 ms for libansilove and 3 pages, this reports 50 ms.
    ReportBenchResult("the door's part of the preview of a 1 MB screen, per page",
                      (median(onePicture) - median(ansilove)) / pages, "ms");
    return 0;
}
