#include "preview/PreviewRun.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ConfigFile.h"
#include "common/SampleInstallation.h"
#include "demo/DemoInstallation.h"
#include "door/DoorMainFlow.h"
#include "door/LastCallersFile.h"
#include "machine/Clock.h"
#include "dos/DosExec.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/DosProcess.h"
#include "dos/ProgramRun.h"
#include "preview/PagePicture.h"
#include "preview/PreviewCaller.h"
#include "preview/OutputFiles.h"
#include "preview/PageBytes.h"
#include "runtime/ControlFile.h"
#include "runtime/DoorInput.h"
#include "runtime/DoorStartup.h"

namespace preview {
namespace {

namespace fs = std::filesystem;

constexpr const char* ProgramName = "kestriva-preview";
constexpr int CallerPort = 0;   // COM1
constexpr int CallerMinutes = 60;
constexpr pc::TimeOfDay FixedDateTime{12, 0, 0, 0};
// A door that still runs after this long on its clock waits for something
// the caller cannot give; the clock then ends the run.
constexpr uint64_t LongestRunMs = 6ULL * 3600 * 1000;
// More than this, sent to the caller or read from files, is a screen that
// never ends; the caller then hangs up.
constexpr uint64_t LongestStream = 16ULL << 20;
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
        descriptors_.push_back(fd);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return false;
        dos::RedirectFile(dos::HostPath(dosName), "/proc/self/fd/" + std::to_string(fd));
        return true;
    }

private:
    std::vector<int> descriptors_;
};

std::optional<std::string> readDosFile(const std::string& dosName)
{
    dos::DosFile file;
    if (file.open(dosName, dos::OpenMode::ReadOnly) != dos::DosError::None)
        return std::nullopt;
    std::string bytes(file.size(), '\0');
    if (!bytes.empty() &&
        file.readAt(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()) != dos::DosError::None)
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
    name = ControlFileNameWithSuffix(std::string_view(name).substr(0, ControlFileNameLimit), "");
    if (dos::DosFileExists(name))
        return name;
    if (dos::DosFileExists(FallbackControlFile))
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
    std::string lastCallers = LastCallersFileName(pc::GetEnv("RA"));
    std::string controlFile = controlFileOf(options.doorDirectory);
    if (!controlFile.empty()) {
        auto bytes = readDosFile(controlFile);
        std::string session = bytes ? asDoorSysSession(*bytes) : std::string();
        // --lastcall names the list, whatever the control file's LASTCALL
        // says: the door is sent to the name under RA, which is the file.
        if (options.lastCallers)
            session += "LASTCALL " + lastCallers + "\r\n";
        if (bytes)
            handed &= files.hand(controlFile, session);
    }
    handed &= files.hand(DropFileName, callerDoorSys());

    if (options.lastCallers)
        dos::RedirectFile(dos::HostPath(lastCallers), std::filesystem::absolute(*options.lastCallers).string());
    else if (!dos::DosFileExists(lastCallers))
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

std::string pagePath(const std::string& prefix, std::size_t page) { return prefix + "-" + std::to_string(page) + ".png"; }

// The caller's pages and stream on their way into the output files: the
// stream as it arrives, each page's picture as the caller turns it.
class Recording {
public:
    Recording(const PreviewOptions& options, OutputFiles& outputs) : options_(options), outputs_(outputs)
    {
        stream_ = outputs_.start(options_.outputPrefix + ".ans");
    }
    void received(std::string_view bytes)
    {
        page_.add(bytes);
        outputs_.append(stream_, bytes);
    }
    // False when the page cannot be drawn or written (problem() says why).
    bool pageTurned(std::size_t number)
    {
        if (options_.page && static_cast<std::size_t>(*options_.page) != number)
            return true;
        if (page_.cut())
            complain("page " + std::to_string(number) + " is cut: what its bytes draw below row " +
                     std::to_string(PageRowLimit) + ", or after its first " + std::to_string(PageByteLimit >> 20) +
                     " MiB, is left out of the picture");
        auto picture = DrawPage(page_.page(), drawProblem_);
        if (!picture) {
            drawProblem_ = "page " + std::to_string(number) + ": " + drawProblem_;
            return false;
        }
        outputs_.append(outputs_.start(pagePath(options_.outputPrefix, number)), *picture);
        return outputs_.problem().empty();
    }
    std::string problem() const { return drawProblem_.empty() ? outputs_.problem() : drawProblem_; }

private:
    const PreviewOptions& options_;
    OutputFiles& outputs_;
    std::size_t stream_ = 0;
    PageBytes page_;
    std::string drawProblem_;
};

struct DoorEnd {
    int exitCode = 0;
    bool timeRanOut = false;
};

DoorEnd runDoor(const PreviewOptions& options, PreviewCaller& caller)
{
    std::vector<std::string> arguments = {ProgramName};
    if (!options.doorDirectory.empty())
        arguments.push_back(options.doorDirectory);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    HandedFiles files;
    startClock(options);
    DoorEnd end;
    end.exitCode = dos::RunProgram(
        static_cast<int>(arguments.size()), argv.data(),
        [&] {
            caller.dialIn(CallerPort);
            if (!handSessionFiles(options, files)) {
                pc::AddExitReport(std::string(ProgramName) + ": cannot make the session's files in memory");
                dos::Halt(1);
            }
            // The preview's caller is no call of the BBS: RECORDCALL in the
            // sysop's control file records nothing here.
            dos::RefuseExec("a preview records no call");
            DoorProgramInitialize();
            DoorMain();
        },
        dos::LocalScreen::Memory);
    // Read on the door's clock, before the host's takes over again.
    end.timeRanOut = DoorTimeLeft() < 1;
    pc::UseHostClock();
    return end;
}

// Usage and input errors, found before the door runs: what was given and
// what is wrong with it.
std::string inputProblem(const PreviewOptions& options)
{
    std::error_code error;
    if (options.lastCallers) {
        const std::string& file = *options.lastCallers;
        if (!fs::exists(file, error))
            return "--lastcall " + file + ": there is no such file";
        if (!fs::is_regular_file(file, error))
            return "--lastcall " + file + ": not a file";
        if (!std::ifstream(file, std::ios::binary))
            return "--lastcall " + file + ": cannot be read";
    }
    fs::path folder = fs::path(options.outputPrefix).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, error))
        return "--out " + options.outputPrefix + ": there is no folder " + folder.string();
    return {};
}

} // namespace

int RunPreview(const PreviewOptions& options)
{
    if (std::string problem = inputProblem(options); !problem.empty()) {
        complain(problem);
        return 2;
    }
    OutputFiles outputs;
    Recording recording(options, outputs);
    if (!outputs.problem().empty()) {
        complain(outputs.problem());
        return 1;
    }
    PreviewCaller caller([&](std::string_view bytes) { recording.received(bytes); },
                         [&] { return recording.pageTurned(caller.pages()); }, LongestStream);
    DoorEnd end = runDoor(options, caller);
    if (caller.overLimit()) {
        complain("the door sent the caller, or read from its files, more than " +
                 std::to_string(LongestStream >> 20) +
                 " MiB (a screen file that never ends?); the caller hung up, nothing written");
        return 1;
    }
    if (std::string problem = recording.problem(); !problem.empty()) {
        complain(problem);
        return 1;
    }
    if (end.exitCode != 0)
        return end.exitCode;
    if (caller.pages() == 0) {
        complain("the door ended before it showed a page; nothing written");
        return 0;
    }
    if (options.page && static_cast<std::size_t>(*options.page) > caller.pages()) {
        complain("the door showed " + std::to_string(caller.pages()) + " page(s); there is no page " +
                 std::to_string(*options.page));
        return 2;
    }
    if (end.timeRanOut)
        complain("the caller's time ran out after page " + std::to_string(caller.pages()) +
                 " (the preview's caller has " + std::to_string(CallerMinutes) +
                 " minutes, and the door's delays move its clock): the list is cut there");
    std::vector<std::string> paths = outputs.paths();
    if (!outputs.commit()) {
        complain(outputs.problem() + "; nothing written");
        return 1;
    }
    // The pages, then the stream.
    std::rotate(paths.begin(), paths.begin() + 1, paths.end());
    for (const std::string& path : paths)
        std::printf("%s\n", path.c_str());
    return 0;
}

} // namespace preview
