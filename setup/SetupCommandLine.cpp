#include "setup/SetupCommandLine.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/ConfigRecord.h"
#include "common/SampleInstallation.h"
#include "pc/DosFile.h"

namespace kestriva {
namespace {

namespace fs = std::filesystem;

constexpr const char* Usage =
    "Usage: kestriva-setup              edit KESTRIVA.DAT in the current directory\n"
    "       kestriva-setup --init [DIR] write a first installation into DIR (default: .):\n"
    "                                   KESTRIVA.DAT, KESTRIVA.CTL and LASTCALL.ANS\n"
    "       kestriva-setup --help | -h | --version\n"
    "\n"
    "The editor needs a terminal of at least 80x25. See kestriva-setup(1).\n";

struct InstallationFile {
    std::string name;
    std::string bytes;
};

bool writeNewFile(const fs::path& path, const std::string& bytes)
{
    // "x": created here or not at all, never an existing file opened.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int InitInstallation(const std::string& directory, std::string& report)
{
    std::error_code error;
    fs::path folder = fs::absolute(directory, error).lexically_normal();
    std::string folderText = folder.string();
    while (folderText.size() > 1 && folderText.back() == '/')
        folderText.pop_back();
    std::string filesPath = folderText == "/" ? "/" : folderText + "/";
    if (filesPath.size() > ControlFolderLimit) {
        report = "kestriva-setup: " + filesPath + " is longer than " + std::to_string(ControlFolderLimit) +
                 " characters: the door could not find its control file there; nothing was written.\n";
        return 1;
    }
    fs::create_directories(folder, error);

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
    report.clear();
    for (const InstallationFile& file : files) {
        fs::path path = folder / file.name;
        if (!writeNewFile(path, file.bytes)) {
            report += "kestriva-setup: cannot write " + path.string() + "\n";
            return 1;
        }
        report += "wrote " + path.string() + "\n";
    }
    report += "\nThe door runs there now: kestriva " + filesPath +
              "\nKESTRIVA.CTL names the BBS type (DOOR32); kestriva-setup in " + filesPath +
              " edits KESTRIVA.DAT.\n";
    return 0;
}

// The menus edit KESTRIVA.DAT in the current directory and cannot make
// one: without it the sysop is sent to --init before any menu opens.
std::optional<int> refuseWithoutRecord()
{
    if (pc::DosFileExists(ConfigFileName))
        return std::nullopt;
    std::error_code error;
    std::string here = fs::current_path(error).string();
    std::fprintf(stderr,
                 "kestriva-setup: there is no %s in %s, the record the menus edit.\n"
                 "Start kestriva-setup in the door's directory, or write a first installation here\n"
                 "with: kestriva-setup --init\n",
                 ConfigFileName, here.c_str());
    return 1;
}

std::optional<int> RunSetupCommandLine(int argc, char** argv)
{
    if (argc < 2)
        return refuseWithoutRecord();
    std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("kestriva-setup %s\n", ProgramVersion);
        return 0;
    }
    if (first == "--init") {
        if (argc > 3) {
            std::fputs(Usage, stderr);
            return 2;
        }
        std::string report;
        int code = InitInstallation(argc == 3 ? argv[2] : ".", report);
        std::fputs(report.c_str(), code == 0 ? stdout : stderr);
        return code;
    }
    return std::nullopt;
}

} // namespace kestriva
