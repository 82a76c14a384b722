#include "setup/SetupCommandLine.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/LongOptions.h"
#include "common/ConfigFile.h"
#include "common/SampleInstallation.h"
#include "dos/DosFile.h"

namespace kestriva {
namespace {

namespace fs = std::filesystem;

const cli::Program SetupProgram = {
    "kestriva-setup",
    "Usage: kestriva-setup              edit KESTRIVA.DAT in the current directory\n"
    "       kestriva-setup --init [DIR] write a first installation into DIR (default: .):\n"
    "                                   KESTRIVA.DAT, KESTRIVA.CTL and LASTCALL.ANS\n"
    "       kestriva-setup --help | -h | --version\n",
    "\n"
    "The editor needs a terminal of at least 80x25. See kestriva-setup(1).\n",
    ProgramVersion,
};

// What the command line asks for besides the editor.
struct SetupRequest {
    bool init = false;
    std::string directory;
};

// The directory of --init is its value or the one word beside it; the
// editor takes no words.
void takeWords(const std::vector<std::string>& words, SetupRequest& request)
{
    if (words.empty())
        return;
    if (!request.init)
        throw cli::UsageError("the editor takes no arguments; a directory goes with --init");
    if (words.size() > 1 || !request.directory.empty())
        throw cli::UsageError("--init takes one directory");
    request.directory = words.front();
}

struct InstallationFile {
    std::string name;
    std::string bytes;
};

std::string errorText(int error) { return std::strerror(error); }

// Writes bytes to a fresh file in folder, under a name of its own; empty on
// success (fresh then names the file), else the reason.
std::string writeFreshFile(const fs::path& folder, const std::string& bytes, std::string& fresh)
{
    std::string pattern = (folder / ".kestriva-init-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        return errorText(errno);
    fresh = name.data();
    std::string_view rest = bytes;
    int error = 0;
    while (!rest.empty() && !error) {
        ssize_t wrote = ::write(descriptor, rest.data(), rest.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            error = wrote < 0 ? errno : EIO;
        else
            rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (!error && (::fchmod(descriptor, 0666 & ~mask) != 0 || ::fsync(descriptor) != 0))
        error = errno;
    if (::close(descriptor) != 0 && !error)
        error = errno;
    if (error) {
        ::unlink(fresh.c_str());
        fresh.clear();
        return errorText(error);
    }
    return {};
}

// The files path as the door uses it: the folder with its closing "/". Its
// length, in bytes, is what the door's limit counts.
std::string filesPathOf(const fs::path& folder)
{
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text == "/" ? "/" : text + "/";
}

// Why the door could not use filesPath, or empty.
std::string unusableFolder(const std::string& filesPath)
{
    if (filesPath.find('\\') != std::string::npos)
        return filesPath + " holds a backslash, which the door takes for a folder separator: it could not find "
                           "its files there";
    if (filesPath.size() > ControlFolderLimit)
        return filesPath + " is " + std::to_string(filesPath.size()) + " bytes long with its closing /; the door " +
               "reads its control file from a folder of at most " + std::to_string(ControlFolderLimit) +
               " bytes, closing / included";
    return {};
}

InitPlacingHook placingHook;

// A hard link takes the name only when no file has it; a file system
// without hard links gets a rename that refuses a name that is taken.
bool placeFile(const std::string& fresh, const fs::path& path)
{
    if (placingHook)
        placingHook(path.string());
    if (::link(fresh.c_str(), path.c_str()) == 0)
        return true;
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // The fresh name goes with the rename; removing it afterwards then
    // finds nothing.
    return ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
}

// Gives each fresh file its name, never over a file that is there: a name
// taken by now leaves the others unplaced too. Empty on success.
std::string placeFiles(const fs::path& folder, const std::vector<InstallationFile>& files,
                       std::vector<std::string>& fresh)
{
    std::size_t placed = 0;
    std::string problem;
    for (; placed < files.size(); ++placed) {
        fs::path path = folder / files[placed].name;
        if (!placeFile(fresh[placed], path)) {
            problem = errno == EEXIST ? path.string() + " already exists" : "cannot write " + path.string() + ": " +
                                                                                errorText(errno);
            break;
        }
    }
    if (!problem.empty())
        for (std::size_t i = 0; i < placed; ++i)
            ::unlink((folder / files[i].name).c_str());
    for (std::string& name : fresh)
        ::unlink(name.c_str());
    return problem;
}

// A word the shell takes as it is, quoted when it must be.
std::string shellWord(const std::string& text)
{
    const std::string_view plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+:,@%=";
    if (!text.empty() && text.find_first_not_of(plain) == std::string::npos)
        return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The local logon to try at once. With RA set it reads the BBS's list;
// without, a list of its own in the door's folder, with the sysop's call
// in it, stands for one, so that the command runs as printed.
std::string tryItWords(const std::string& filesPath, const std::string& door, const char* ra)
{
    if (ra && *ra)
        return "The door runs there now. Try it at this terminal, as a local logon (RA names the folder of the\n"
               "BBS's LASTCALL.BBS):\n\n    cd " +
               shellWord(filesPath) + " && RA=" + shellWord(ra) + " " + door + " /L\n";
    return "The door runs there now. Try it at this terminal, as a local logon; RA is not set, so a list of\n"
           "its own in the door's folder, with your call in it, stands for the BBS's LASTCALL.BBS:\n\n    cd " +
           shellWord(filesPath) + " && kestriva-callers --file " + shellWord(filesPath + "LASTCALL.BBS") +
           " add --name Sysop && RA=" + shellWord(filesPath) + " " + door + " /L\n";
}

// What to run next: a local logon at this terminal, at once, the check of
// what a caller would meet, and the BBS's door entry. RA is the one the
// sysop has set, or where a BBS keeps it.
std::string closingWords(const std::string& filesPath)
{
    const char* ra = std::getenv("RA");
    std::string raSetting = "RA=" + shellWord(ra && *ra ? ra : "/srv/bbs/ra");
    std::string door = "kestriva " + shellWord(filesPath);
    return "\n" + tryItWords(filesPath, door, ra) +
           "\nBefore the first call, check what a caller would meet, as the BBS's user, with the BBS's RA and\n"
           "/P (exit code 0: a caller would be served):\n\n    " +
           raSetting + " kestriva --check " + shellWord(filesPath) +
           " /P/srv/bbs/node1\n\n"
           "The BBS's door entry for DOOR32.SYS (KESTRIVA.CTL says BBSTYPE DOOR32), /P naming the node's folder\n"
           "where the BBS writes DOOR32.SYS:\n\n    " +
           raSetting + " " + door + " /P/srv/bbs/node1\n\nkestriva-setup in " + shellWord(filesPath) +
           " edits KESTRIVA.DAT.\n";
}

} // namespace

void SetInitPlacingHook(InitPlacingHook hook) { placingHook = std::move(hook); }

int InitInstallation(const std::string& directory, std::string& report)
{
    std::error_code error;
    fs::path folder = fs::absolute(directory, error).lexically_normal();
    std::string filesPath = filesPathOf(folder);
    if (std::string problem = unusableFolder(filesPath); !problem.empty()) {
        report = "kestriva-setup: " + problem + "; nothing was written.\n";
        return 1;
    }
    bool folderWasThere = fs::is_directory(folder, error);
    if (!folderWasThere && !fs::create_directories(folder, error) && error) {
        report = "kestriva-setup: cannot make the folder " + folder.string() + ": " + error.message() +
                 "; nothing was written.\n";
        return 1;
    }

    ConfigImage image = EncodeConfigRecord(SampleConfig(filesPath));
    const std::vector<InstallationFile> files = {
        {ConfigFileName, std::string(image.begin(), image.end())},
        {ControlFileName, ControlFileTemplate()},
        {SampleScreenName, SampleScreen()},
    };
    for (const InstallationFile& file : files) {
        if (fs::exists(fs::symlink_status(folder / file.name, error))) {
            report = "kestriva-setup: " + (folder / file.name).string() +
                     " already exists; nothing was written (--init never overwrites a file).\n";
            return 1;
        }
    }
    // Every file is written whole under a name of its own first; only then
    // do they take their names, so that a full disk leaves nothing behind.
    std::vector<std::string> fresh;
    std::string problem;
    for (const InstallationFile& file : files) {
        std::string name;
        if (std::string reason = writeFreshFile(folder, file.bytes, name); !reason.empty()) {
            problem = "cannot write " + (folder / file.name).string() + ": " + reason;
            break;
        }
        fresh.push_back(name);
    }
    if (problem.empty())
        problem = placeFiles(folder, files, fresh);
    else
        for (const std::string& name : fresh)
            ::unlink(name.c_str());
    if (!problem.empty()) {
        if (!folderWasThere)
            fs::remove(folder, error);
        report = "kestriva-setup: " + problem + "; nothing was written.\n";
        return 1;
    }

    report.clear();
    for (const InstallationFile& file : files)
        report += "wrote " + (folder / file.name).string() + "\n";
    report += closingWords(filesPath);
    return 0;
}

// The menus edit KESTRIVA.DAT in the current directory and cannot make
// one: without it the sysop is told so, and sent to --init, before the
// menus open (the main menu works without the record; the settings menus
// report its absence when they read it). Written before the screen is
// taken, the lines are there again when the terminal is given back.
void tellWhenRecordMissing()
{
    if (dos::DosFileExists(ConfigFileName))
        return;
    std::error_code error;
    std::string here = fs::current_path(error).string();
    std::fprintf(stderr,
                 "kestriva-setup: there is no %s in %s, the record the menus edit.\n"
                 "Start kestriva-setup in the door's directory, or write a first installation here\n"
                 "with: kestriva-setup --init\n",
                 ConfigFileName, here.c_str());
}

std::optional<int> RunSetupCommandLine(int argc, char** argv)
{
    if (argc < 2) {
        tellWhenRecordMissing();
        return std::nullopt;
    }
    SetupRequest request;
    cli::LongOptions table("--help,-h");
    table.optionalValue("--init", request.init, request.directory);
    table.words([&](const std::vector<std::string>& words) { takeWords(words, request); });
    if (std::optional<int> answered = cli::ReadCommandLine(SetupProgram, table, {argv + 1, argv + argc}))
        return answered;
    if (!request.init) {
        tellWhenRecordMissing();
        return std::nullopt;
    }
    // A file-size limit is a write error ("File too large") that --init
    // reports, leaving nothing behind, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string report;
    int code = InitInstallation(request.directory.empty() ? "." : request.directory, report);
    std::fputs(report.c_str(), code == 0 ? stdout : stderr);
    return code;
}

} // namespace kestriva
