// The real door with a caller on a pty: how many write calls the sysop's
// screen costs per byte (its rate against cat is CallerStreamBench's), and
// the CPU the door uses while a connected caller sits still, and at the
// pulsing prompt its CPU a wake against the lean model of that wait
// (bench/LeanIdleWait.h, the floor), measured before and after it.
#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "bench/LeanIdleWait.h"
#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t ScreenBytes = 4 * 1024 * 1024;
constexpr int CpuSampleMs = 5000;
constexpr int PulseDelay = 120;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A counter of a process from one of its /proc files ("io", "status").
long processCounter(pid_t pid, const char* file, const std::string& counter)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/" + file);
    std::string name;
    while (io >> name) {
        if (name == counter) {
            long value = -1;
            io >> value;
            return value;
        }
    }
    return -1;
}

// Write system calls a process has made so far.
long writeCalls(pid_t pid) { return processCounter(pid, "io", "syscw:"); }

// Waits until marker arrives, looking only at what is new each time (the
// stream grows to megabytes).
bool waitForMarker(DoorUnderTest& door, std::string_view marker, int ms)
{
    std::size_t scanned = 0;
    return door.waitUntil(
        [&] {
            const std::string& received = door.caller().received();
            std::size_t from = scanned > marker.size() ? scanned - marker.size() : 0;
            scanned = received.size();
            return received.find(marker, from) != std::string::npos;
        },
        ms);
}

struct DisplayRun {
    std::size_t bytes = 0;
    long writes = 0;
};

DisplayRun doorDisplay(const std::string& screen)
{
    PeerSetup setup = StandardSetup();
    setup.screen = screen;
    DoorUnderTest door(Transport::Pty, setup);
    DisplayRun run;
    if (!door.start() || !door.waitForCaller(RipQuery))
        throw std::runtime_error("the door did not start");
    door.caller().type("RIPSCRIP015400");
    if (!door.waitForCaller(ScreenTitle))
        throw std::runtime_error("the screen did not come");
    long writesBefore = writeCalls(door.pid());
    std::size_t first = door.caller().received().find(ScreenTitle);
    if (!waitForMarker(door, ScreenEnd, 120000))
        throw std::runtime_error("the screen did not end");
    run.writes = writeCalls(door.pid()) - writesBefore;
    run.bytes = door.caller().received().find(ScreenEnd) - first;
    door.caller().hangUp();
    door.waitExit();
    return run;
}

// The share of a core the door uses over a sample, the caller connected
// and reading everything it is sent but pressing nothing.
double cpuWhileCallerWaits(DoorUnderTest& door)
{
    double before = ProcessCpuSeconds(door.pid());
    auto start = Clock::now();
    door.waitUntil([] { return false; }, CpuSampleMs);
    return (ProcessCpuSeconds(door.pid()) - before) / secondsSince(start);
}

// How often a process waiting with a caller on its line wakes (sleeps it
// ends, in ppoll or anywhere), reads (every read there finds nothing: the
// caller types nothing) and writes, per second, and the CPU it uses a wake
// (its threads' run time over its wakes).
struct Wakes {
    double wakes = 0, reads = 0, writes = 0, cpuPerWake = 0;
};

// Reads the caller's line until done() or ms are over.
using LineReader = std::function<void(const std::function<bool()>& done, int ms)>;

// Over a sample of whole wakes, from just after one to just after another
// (a sample of some 40 wakes would otherwise be off by up to one), the
// caller's line read by readLine meanwhile.
Wakes sampleWakes(pid_t pid, const LineReader& readLine)
{
    auto nextWake = [&] {
        long wakes = ProcessWakes(pid);
        readLine([&] { return ProcessWakes(pid) != wakes; }, DefaultWaitMs);
    };
    auto counters = [pid] {
        return std::array<double, 4>{static_cast<double>(ProcessWakes(pid)),
                                     static_cast<double>(processCounter(pid, "io", "syscr:")),
                                     static_cast<double>(writeCalls(pid)), ProcessRunSeconds(pid)};
    };
    nextWake();
    auto before = counters();
    auto start = Clock::now();
    readLine([] { return false; }, CpuSampleMs);
    nextWake();
    auto after = counters();
    double seconds = secondsSince(start);
    double wakes = after[0] - before[0];
    return {wakes / seconds, (after[1] - before[1]) / seconds, (after[2] - before[2]) / seconds,
            (after[3] - before[3]) / std::max(wakes, 1.0)};
}

Wakes wakesAtPulsingPrompt()
{
    PeerSetup setup = StandardSetup();
    setup.config.PromptEffect = 0;
    setup.config.PromptDelay = PulseDelay;
    DoorUnderTest door(Transport::Pty, setup);
    if (!door.start() || !door.waitForCaller(RipQuery))
        throw std::runtime_error("the door did not start");
    door.caller().type("RIPSCRIP015400");
    if (!door.waitForCaller(Prompt))
        throw std::runtime_error("no prompt");
    door.readUntilQuiet(50, 500);
    Wakes wakes = sampleWakes(door.pid(), [&](const std::function<bool()>& done, int ms) { door.waitUntil(done, ms); });
    door.caller().hangUp();
    door.waitExit();
    return wakes;
}

// The lean idle wait with the pulsing prompt's delay, its caller read as
// the door's is.
Wakes wakesOfLeanIdleWait()
{
    LeanIdleNode node(PulseDelay);
    auto readLine = [&node](const std::function<bool()>& done, int ms) {
        auto start = Clock::now();
        while (!done() && secondsSince(start) * 1000 < ms) {
            pollfd entry{node.caller().fd(), POLLIN, 0};
            ::poll(&entry, 1, 20);
            node.caller().pump();
        }
    };
    readLine([] { return false; }, 500);
    return sampleWakes(node.pid(), readLine);
}

PeerSetup promptSetup(uint8_t effect, uint16_t delay)
{
    PeerSetup setup = StandardSetup();
    setup.config.PromptEffect = effect;
    setup.config.PromptDelay = delay;
    return setup;
}

double cpuAtPrompt(uint8_t effect, uint16_t delay)
{
    DoorUnderTest door(Transport::Pty, promptSetup(effect, delay));
    if (!door.start() || !door.waitForCaller(RipQuery))
        throw std::runtime_error("the door did not start");
    door.caller().type("RIPSCRIP015400");
    if (!door.waitForCaller(Prompt))
        throw std::runtime_error("no prompt");
    double share = cpuWhileCallerWaits(door);
    door.caller().hangUp();
    door.waitExit();
    return share;
}

// Ctrl-S holds the screen: the door sits in its key wait.
double cpuInKeyWait(const std::string& screen)
{
    PeerSetup setup = StandardSetup();
    setup.screen = screen;
    DoorUnderTest door(Transport::Pty, setup);
    if (!door.start() || !door.waitForCaller(RipQuery))
        throw std::runtime_error("the door did not start");
    door.caller().type("RIPSCRIP015400");
    if (!door.waitForCaller(ScreenTitle))
        throw std::runtime_error("the screen did not come");
    door.caller().type("\x13");
    door.readUntilQuiet(300);
    double share = cpuWhileCallerWaits(door);
    door.caller().hangUp();
    door.waitExit();
    return share;
}

} // namespace

int main()
{
    std::string screen = LargeScreen(ScreenBytes);

    DisplayRun door = doorDisplay(screen);
    ReportBenchResult("write calls per byte of the screen", static_cast<double>(door.writes) / door.bytes,
                      "writes/byte");

    ReportBenchResult("CPU, caller connected, at the pulsing prompt (delay 120 ms)", 100 * cpuAtPrompt(0, 120),
                      "% of a core");
    Wakes lean = wakesOfLeanIdleWait();
    Wakes wakes = wakesAtPulsingPrompt();
    Wakes leanAgain = wakesOfLeanIdleWait();
    ReportBenchResult("at the pulsing prompt (delay 120 ms): wakes", wakes.wakes, "per second");
    ReportBenchResult("at the pulsing prompt (delay 120 ms): reads (none has anything to read)", wakes.reads,
                      "per second");
    ReportBenchResult("at the pulsing prompt (delay 120 ms): writes", wakes.writes, "per second");
    ReportBenchResult("at the pulsing prompt (delay 120 ms): CPU a wake", 1e6 * wakes.cpuPerWake, "us");
    std::string leanWait = "lean idle wait (ppoll + the prompt's write every 120 ms)";
    ReportBenchMedian(leanWait + ": CPU", {100 * lean.wakes * lean.cpuPerWake, 100 * leanAgain.wakes * leanAgain.cpuPerWake},
                      "% of a core");
    ReportBenchMedian(leanWait + ": wakes", {lean.wakes, leanAgain.wakes}, "per second");
    std::vector<double> leanPerWake{1e6 * lean.cpuPerWake, 1e6 * leanAgain.cpuPerWake};
    ReportBenchMedian(leanWait + ": CPU a wake", leanPerWake, "us");
    ReportBenchResult("at the pulsing prompt (delay 120 ms), CPU a wake / lean idle wait's",
                      1e6 * wakes.cpuPerWake / Median(leanPerWake), "ratio");
    ReportBenchResult("CPU, caller connected, at a steady prompt without delay", 100 * cpuAtPrompt(1, 0),
                      "% of a core");
    ReportBenchResult("CPU, caller connected, in a key wait (screen held by Ctrl-S)", 100 * cpuInKeyWait(screen),
                      "% of a core");
    return 0;
}
