// Peak memory of a door session, and of sessions fed very large inputs: a
// last-callers file of a million records, an ANSI screen of several
// megabytes, a drop file whose lines are a megabyte long. Each runs in a
// child process of its own so that its peak is its own; the door streams
// all of these, so the peaks should stay where the plain session's is.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/BenchReport.h"
#include "machine/Keyboard.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

namespace {

using testing_support::DoorInstallation;

constexpr uint64_t MillionRecords = 1000000;

// Peak resident memory of a child running scenario, in megabytes.
double peakMegabytes(const std::function<void()>& scenario)
{
    pid_t child = ::fork();
    if (child == 0) {
        scenario();
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a large-input scenario failed");
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void runDoor(DoorInstallation& install, std::vector<std::string> arguments)
{
    testing_support::BootTestMachine();
    pc::SetTestClockLimit(24ULL * 3600 * 1000);
    install.prepareRun(std::move(arguments));
    pc::TypeWhenIdle("\r          ");
    testing_support::RunDoorProgram();
}

void plainSession(DoorInstallation& install)
{
    std::vector<testing_support::CallerEntry> callers;
    for (int i = 0; i < 40; ++i)
        callers.push_back({"Caller " + std::to_string(i), "Handle", "City", 2400, i});
    install.writeCallers(callers);
}

void writeInChunks(DoorInstallation& install, const std::string& name, const std::function<std::string(int)>& line,
                   std::size_t totalBytes)
{
    std::ofstream out(install.root() / name, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    for (int i = 0; written < totalBytes; ++i) {
        std::string piece = line(i);
        out << piece;
        written += piece.size();
    }
}

void plainInstallation(DoorInstallation& install)
{
    install.writeConfig(testing_support::PlainConfig());
    install.writeControlFile("BBSTYPE LOCAL\r\nSTATUS OFF\r\n");
    install.writeScreen("\x1b[2JLAST CALLERS");
    plainSession(install);
}

} // namespace

int main()
{
    // Every installation is written first, and the memory that took given
    // back, so that no scenario's child inherits another's buffers.
    DoorInstallation plain, millionRecords, bigScreen, longLines;
    plainInstallation(plain);

    plainInstallation(millionRecords);
    kestriva::ConfigRecord listsNobody = testing_support::PlainConfig();
    listsNobody.LocalCalls.assign("");   // every record is still read and dated
    listsNobody.DateMode = 0;
    millionRecords.writeConfig(listsNobody);
    std::filesystem::resize_file(millionRecords.root() / "RA" / "LASTCALL.BBS", MillionRecords * 118);

    plainInstallation(bigScreen);
    writeInChunks(
        bigScreen, "SCREEN.ANS",
        [](int i) { return "\x1b[1;3" + std::to_string(i % 8) + "m\xDB\xB2\xB1\xB0 row " + std::to_string(i) + "\r\n"; },
        8 * 1024 * 1024);

    plainInstallation(longLines);
    longLines.writeControlFile("BBSTYPE DOORSYS\r\nSTATUS OFF\r\n");
    // A local session (COM0:) whose other lines are 1 MB each.
    writeInChunks(
        longLines, "DOOR.SYS",
        [](int line) {
            if (line == 0)
                return std::string("COM0:\r\n");
            if (line == 9)
                return std::string("Long Liner\r\n");
            return std::string(1024 * 1024, '7') + "\r\n";
        },
        20 * 1024 * 1024);
    ::malloc_trim(0);

    ReportBenchResult("peak memory, machine booted and nothing run", peakMegabytes([] { testing_support::BootTestMachine(); }),
                      "MB");
    ReportBenchResult("peak memory of a local session, 40 callers", peakMegabytes([&] { runDoor(plain, {}); }), "MB");
    ReportBenchResult("peak memory, LASTCALL.BBS of a million records",
                      peakMegabytes([&] { runDoor(millionRecords, {}); }), "MB");
    ReportBenchResult("peak memory, ANSI screen of 8 MB", peakMegabytes([&] { runDoor(bigScreen, {}); }), "MB");
    ReportBenchResult("peak memory, DOOR.SYS with lines of 1 MB", peakMegabytes([&] { runDoor(longLines, {}); }), "MB");
    return 0;
}
