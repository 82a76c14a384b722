// CPU the door uses while it waits, as a share of one core: the real
// program on the sample installation, in a pty of its own, measured from
// /proc while it sits at the page prompt (pulsing, and with no delay at
// all) and in a key wait (the sysop chat).
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/BenchReport.h"
#include "common/ConfigFile.h"
#include "dos/DosFile.h"
#include "dos/DosProcess.h"

namespace {

namespace fs = std::filesystem;
constexpr double SampleSeconds = 10.0;

void drainOutput(int master, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(master, &readable);
        timeval wait{0, 50000};
        if (::select(master + 1, &readable, nullptr, nullptr, &wait) > 0 && ::read(master, buffer, sizeof buffer) <= 0)
            return;
    }
}

fs::path makeInstallation(const fs::path& root)
{
    std::string command = std::string(KESTRIVA_BUILD_DIR) + "/tools/make-demo-installation " + root.string();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("make-demo-installation failed");
    return root;
}

void setPromptDelay(const fs::path& datFile, uint16_t delay)
{
    dos::DosFile file;
    kestriva::ConfigImage image{};
    file.open(datFile.string(), dos::OpenMode::ReadWrite);
    file.readAt(0, image.data(), image.size());
    kestriva::ConfigRecord record = kestriva::DecodeConfigRecord(image);
    record.PromptDelay = delay;
    image = kestriva::EncodeConfigRecord(record);
    file.writeAt(0, image.data(), image.size());
}

// Starts the door in a pty, lets it reach its first page, optionally types
// keys, and returns the share of a core it used over the sample.
double measureWait(const fs::path& drive, const std::string& keys)
{
    winsize size{30, 100, 0, 0};
    int master = -1;
    pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        ::chdir((drive / "KESTRIVA").c_str());
        ::setenv("KESTRIVA_DRIVE_C", drive.c_str(), 1);
        ::setenv("RA", "C:\\RA", 1);
        ::setenv("TERM", "xterm", 1);
        std::string program = std::string(KESTRIVA_BUILD_DIR) + "/kestriva";
        ::execl(program.c_str(), "kestriva", "C:\\KESTRIVA\\", "/F", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    drainOutput(master, 3.0);
    if (!keys.empty()) {
        ::write(master, keys.data(), keys.size());
        drainOutput(master, 1.0);
    }
    double before = ProcessCpuSeconds(child);
    drainOutput(master, SampleSeconds);
    double used = ProcessCpuSeconds(child) - before;
    ::kill(child, SIGTERM);
    drainOutput(master, 0.5);
    ::waitpid(child, nullptr, 0);
    ::close(master);
    return used / SampleSeconds;
}

} // namespace

int main()
{
    fs::path root = fs::temp_directory_path() / ("kestriva-bench-" + std::to_string(::getpid()));
    fs::path drive = makeInstallation(root);
    ReportBenchResult("CPU while waiting at the pulsing page prompt (local)", 100 * measureWait(drive, ""), "% of a core");
    // F2 starts the sysop chat, which waits for keys in the door's key wait.
    ReportBenchResult("CPU while waiting for a key (local, sysop chat)", 100 * measureWait(drive, "\x1bOQ"), "% of a core");
    setPromptDelay(drive / "KESTRIVA" / "KESTRIVA.DAT", 0);
    ReportBenchResult("CPU while waiting at a page prompt without delay (local)", 100 * measureWait(drive, ""),
                      "% of a core");
    fs::remove_all(root);
    return 0;
}
