/*
 * Runs the door once inside this process and turns what its caller received into files. RunPreview
 * checks the --lastcall file, lets runDoor set the clock, connect the caller and hand over the
 * session's files, and then draws pages from the caller's stream. The handed files replace names
 * rather than contents on disk, so they must be in place before the door opens them and stay open
 * until it ends. A door that ends with an error gives its own exit code, and no pictures are made.
 */
#include "preview/PreviewRun.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ConfigRecord.h"
#include "common/SampleInstallation.h"
#include "demo/DemoInstallation.h"
#include "door/DoorMainFlow.h"
#include "door/LastCallersFile.h"
#include "machine/Clock.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/DosProcess.h"
#include "dos/Machine.h"
#include "preview/PagePicture.h"
#include "preview/PreviewCaller.h"
#include "preview/WholeFile.h"
#include "runtime/ControlFile.h"
#include "runtime/DoorStartup.h"

namespace preview {
namespace {

constexpr const char* ProgramName = "kestriva-preview";
constexpr int CallerPort = 0;   // COM1
constexpr int CallerMinutes = 60;
constexpr pc::TimeOfDay FixedDateTime{12, 0, 0, 0};
// A door that still runs after this long on its clock waits for something
// the caller cannot give; the clock then ends the run.
constexpr uint64_t LongestRunMs = 6ULL * 3600 * 1000;
constexpr const char* DropFileName = "DOOR.SYS";
constexpr char EndOfFile = '\x1A';

void complain(const std::string& message) { std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str()); }

// Files the door is handed in place of the installation's: anonymous
// memory files, named by their descriptor, gone with the program.
class HandedFiles {
public:
    ~HandedFiles()
    {
        for (int fd : descriptors_)
            ::close(fd);
    }
    // Makes dosName, as the door would open it, read bytes instead.
    bool hand(const std::string& dosName, const std::string& bytes)
    {
        int fd = ::memfd_create("kestriva-preview", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        // Recorded before the write, so that the destructor closes the descriptor even when the
        // write fails.
        descriptors_.push_back(fd);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return false;
        // The path leads to the memory file only while fd is open, so this object has to outlive
        // the door's run. Opening the path anew starts at byte 0, though the write left fd's own
        // position at the end.
        pc::RedirectFile(pc::HostPath(dosName), "/proc/self/fd/" + std::to_string(fd));
        return true;
    }

private:
    std::vector<int> descriptors_;
};

std::optional<std::string> readDosFile(const std::string& dosName)
{
    pc::DosFile file;
    if (file.open(dosName, pc::OpenMode::ReadOnly) != pc::DosError::None)
        return std::nullopt;
    std::string bytes(file.size(), '\0');
    if (!bytes.empty() &&
        file.readAt(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()) != pc::DosError::None)
        return std::nullopt;
    return bytes;
}

// The control file the door will read, or empty when it finds none (the
// door then says so itself).
std::string controlFileOf(const std::string& doorDirectory)
{
    auto record = readDosFile(doorDirectory + kestriva::ConfigFileName);
    if (!record || record->size() < kestriva::ConfigRecordSize)
        return {};
    kestriva::ConfigImage image{};
    std::copy_n(record->begin(), image.size(), image.begin());
    // Named as the door names it (no switches are given, so no suffix).
    std::string name = kestriva::DecodeConfigRecord(image).FilesPath.value() + kestriva::ControlFileName;
    // The cut and the order of names follow ReadControlFile: were they to differ, the changed copy
    // would stand under a name the door does not open.
    name = ControlFileNameWithSuffix(std::string_view(name).substr(0, ControlFileNameLimit), "");
    if (pc::DosFileExists(name))
        return name;
    if (pc::DosFileExists(FallbackControlFile))
        return FallbackControlFile;
    return {};
}

// The installation's control file with the drop file of a remote caller
// chosen last: a keyword's last line wins, and everything else (status
// line, driver, ports, time limit) stays the sysop's.
std::string asDoorSysSession(std::string controlFile)
{
    // A DOS text ends at its first 1A hex byte, so a line added behind it would go unread. Without
    // such a byte find gives npos and the whole text stays. The line break put in front of BBSTYPE
    // ends a last line that had none of its own.
    controlFile = controlFile.substr(0, controlFile.find(EndOfFile));
    return controlFile + "\r\nBBSTYPE DOORSYS\r\n";
}

std::string callerDoorSys()
{
    // A drop file is read by position, so the order and number of these lines matter. Both times
    // come from CallerMinutes: 60 minutes give 3600 seconds on one line and 60 on the next.
    const std::vector<std::string> lines = {
        "COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Preview Caller", "Anytown", "555-0100",
        "555-0100", "PREVIEW", "10", "1", "12-24-26", std::to_string(CallerMinutes * 60),
        std::to_string(CallerMinutes), "GR"};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Puts the preview's files in place; false when one cannot be made.
bool handSessionFiles(const PreviewOptions& options, HandedFiles& files)
{
    bool handed = true;
    std::string controlFile = controlFileOf(options.doorDirectory);
    if (!controlFile.empty()) {
        auto bytes = readDosFile(controlFile);
        if (bytes)
            handed &= files.hand(controlFile, asDoorSysSession(*bytes));
    }
    handed &= files.hand(DropFileName, callerDoorSys());

    // A file named by --lastcall wins, then the installation's own if it exists; the demo's is
    // handed over only when both are lacking.
    std::string lastCallers = LastCallersFileName(pc::GetEnv("RA"));
    if (options.lastCallers)
        pc::RedirectFile(pc::HostPath(lastCallers), std::filesystem::absolute(*options.lastCallers).string());
    else if (!pc::DosFileExists(lastCallers))
        handed &= files.hand(lastCallers, demo::DemoLastCallers());
    return handed;
}

void startClock(const PreviewOptions& options)
{
    pc::CalendarDate date;
    pc::TimeOfDay time = FixedDateTime;
    if (options.date) {
        date = *options.date;
    } else {
        // The host's date and time have to be read before UseTestClock replaces that clock. With
        // --date the run starts at noon instead, whatever the hour on the host.
        pc::UseHostClock();
        date = pc::GetDate();
        time = pc::GetTime();
        time.hundredths = 0;
    }
    pc::UseTestClock(date, time);
    pc::SetTestClockLimit(LongestRunMs);
}

int runDoor(const PreviewOptions& options, PreviewCaller& caller)
{
    std::vector<std::string> arguments = {ProgramName};
    if (!options.doorDirectory.empty())
        arguments.push_back(options.doorDirectory);
    // These pointers lead into the strings of arguments, so nothing may be added to that vector
    // once they are taken.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    HandedFiles files;
    startClock(options);
    int exitCode = pc::RunProgram(
        static_cast<int>(arguments.size()), argv.data(),
        [&] {
            // The caller has to be on its port and the files in place before DoorMain looks for
            // either.
            caller.dialIn(CallerPort);
            if (!handSessionFiles(options, files)) {
                pc::AddExitReport(std::string(ProgramName) + ": cannot make the session's files in memory");
                pc::Halt(1);
            }
            DoorProgramInitialize();
            DoorMain();
        },
        pc::LocalScreen::Memory);
    pc::UseHostClock();
    return exitCode;
}

std::string pagePath(const std::string& prefix, std::size_t page) { return prefix + "-" + std::to_string(page) + ".png"; }

} // namespace

int RunPreview(const PreviewOptions& options)
{
    if (options.lastCallers && !std::ifstream(*options.lastCallers, std::ios::binary)) {
        complain("cannot read " + *options.lastCallers);
        return 2;
    }
    PreviewCaller caller;
    int exitCode = runDoor(options, caller);
    if (exitCode != 0)
        return exitCode;
    const std::vector<std::size_t>& pages = caller.pages();
    if (pages.empty()) {
        complain("the door ended before it showed a page; nothing written");
        return exitCode;
    }
    if (options.page && static_cast<std::size_t>(*options.page) > pages.size()) {
        complain("the door showed " + std::to_string(pages.size()) + " page(s); there is no page " +
                 std::to_string(*options.page));
        return 2;
    }

    // Pictures are collected first and written afterwards, so a page that cannot be drawn ends the
    // run before a file is written.
    std::vector<std::pair<std::string, std::string>> outputs;
    for (std::size_t page = 1; page <= pages.size(); ++page) {
        if (options.page && static_cast<std::size_t>(*options.page) != page)
            continue;
        std::string problem;
        // A page is the screen left by everything received up to then, so drawing starts at byte
        // 0: with pages at 1200 and 2900, page 2 is drawn from the first 2900 bytes, not from the
        // 1700 in between.
        auto picture = DrawPage(std::string_view(caller.received()).substr(0, pages[page - 1]), problem);
        if (!picture) {
            complain("page " + std::to_string(page) + ": " + problem);
            return 1;
        }
        outputs.emplace_back(pagePath(options.outputPrefix, page), std::move(*picture));
    }
    outputs.emplace_back(options.outputPrefix + ".ans", caller.received());
    for (const auto& [path, bytes] : outputs) {
        std::string problem = WriteWholeFile(path, bytes);
        if (!problem.empty()) {
            complain(problem);
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

} // namespace preview
