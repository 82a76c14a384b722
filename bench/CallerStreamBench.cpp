// The caller's stream through the whole real program, measured side by side
// with its references in one run, to the same kind of sink, read by one
// reader with 1 MB reads:
// - a large ANSI screen to a caller on a pty and on loopback TCP, with the
//   local screen in memory (KESTRIVA_LOCAL=none) and on a terminal, against
//   cat of the same bytes and against the lean model of one byte's path
//   (bench/LeanBytePath.h, the floor): rate, CPU per MB, the ratios, and how
//   far the door's runs lie from their median;
// - exec to the first complete page for a caller that answers the RIP query
//   and for one that does not;
// - a 1 MB screen to a caller on TCP and on a pty: its wall time against the
//   door's CPU time, and exec to the first complete page on either line;
// - two hundred nodes at once, each read by a thread of its own: the time
//   for all of them to show a 1 MB screen against two hundred cats of it
//   (read the same way), and the CPU all of them use at
//   the pulsing prompt against two hundred lean models of an idle door's
//   wait (bench/LeanIdleWait.h, the floor), sampled before and after them.
// The runs of door, cat and floor alternate; each figure is their median.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchReport.h"
#include "bench/LeanBytePath.h"
#include "bench/LeanIdleWait.h"
#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t ScreenBytes = 8 * 1024 * 1024;
// Door, cat and floor alternate in every round on the pty, the door with a
// local terminal in every fourth; on TCP all four in every round.
constexpr int PtyRounds = 20;
constexpr int TerminalEvery = 4;
constexpr int TcpRounds = 7;
constexpr int FirstPageRounds = 5;
constexpr int LineFirstPageRounds = 9;
constexpr int NodeCount = 200;
constexpr std::size_t NodeScreenBytes = 1024 * 1024;
constexpr int NodeCpuSampleMs = 5000;
constexpr int NodePromptDelay = 120;
constexpr int StreamWaitMs = 300000;
constexpr std::size_t ReadBytes = 1024 * 1024;
constexpr int SocketBufferBytes = 4 * 1024 * 1024;
constexpr std::string_view RipAnswer = "RIPSCRIP015400";

// The door the parts run ("--door=PATH" names another build's); this
// build's when empty.
std::string doorProgram;

void useDoorProgram(DoorUnderTest& door)
{
    if (!doorProgram.empty())
        door.setProgram(doorProgram);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct StreamRun {
    double seconds = 0;
    std::size_t bytes = 0;
    double cpuSeconds = 0;
    double systemSeconds = 0;   // of cpuSeconds, in the kernel
    long sleeps = -1;           // times the writer blocked (voluntary context switches), where known
    double runnableSeconds = 0; // ready to run but waiting for a CPU, where known
    double megabytesPerSecond() const { return static_cast<double>(bytes) / seconds / 1e6; }
    double cpuPerMegabyte() const { return cpuSeconds / (static_cast<double>(bytes) / 1e6); }
    double systemShare() const { return 100 * systemSeconds / cpuSeconds; }
};

// Reads one sink with 1 MB reads into a buffer made big enough at the
// start, so that neither the reads nor the buffer's growth are what the
// writer waits for; other ends (a sysop's terminal) are kept read as well.
class BulkReader {
public:
    BulkReader(int fd, std::size_t expected) : fd_(fd)
    {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        int size = SocketBufferBytes;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);   // fails harmlessly on a pty
        data_.reserve(expected + 2 * ReadBytes);
    }
    void alsoRead(PeerEnd* other) { other_ = other; }
    void seed(std::string_view bytes) { data_.append(bytes); }
    const std::string& data() const { return data_; }

    // Until done(data) or the end of the stream or the time limit.
    bool readUntil(const std::function<bool(const std::string&)>& done, int ms)
    {
        auto start = Clock::now();
        while (!done(data_)) {
            if (ended_ || secondsSince(start) * 1000 > ms)
                return false;
            pollfd fds[2] = {{fd_, POLLIN, 0}, {other_ ? other_->fd() : -1, POLLIN, 0}};
            ::poll(fds, other_ ? 2 : 1, 20);
            if (other_)
                other_->pump();
            readAvailable();
        }
        return true;
    }

private:
    void readAvailable()
    {
        for (;;) {
            std::size_t size = data_.size();
            data_.resize(size + ReadBytes);
            ssize_t got = ::read(fd_, data_.data() + size, ReadBytes);
            data_.resize(size + (got > 0 ? static_cast<std::size_t>(got) : 0));
            if (got > 0)
                continue;
            if (got == 0 || (errno != EAGAIN && errno != EINTR))
                ended_ = true;
            return;
        }
    }

    int fd_;
    PeerEnd* other_ = nullptr;
    std::string data_;
    bool ended_ = false;
};

// Scans only what is new in a stream that grows to megabytes.
class MarkerWatch {
public:
    explicit MarkerWatch(std::string_view marker) : marker_(marker) {}
    bool seenIn(const std::string& stream)
    {
        if (found_ != std::string::npos)
            return true;
        std::size_t from = scanned_ > marker_.size() ? scanned_ - marker_.size() : 0;
        scanned_ = stream.size();
        found_ = stream.find(marker_, from);
        return found_ != std::string::npos;
    }
    std::size_t position() const { return found_; }

private:
    std::string_view marker_;
    std::size_t scanned_ = 0;
    std::size_t found_ = std::string::npos;
};

PeerSetup screenSetup(const std::string& screen)
{
    PeerSetup setup = StandardSetup();
    setup.screen = screen + "\x1a";
    return setup;
}

void startAndAnswerRip(DoorUnderTest& door, bool sysopTerminal)
{
    if (!door.start(sysopTerminal) || !door.waitForCaller(RipQuery))
        throw std::runtime_error("the door did not start");
    door.caller().type(RipAnswer);
}

// What a sink received from the screen's title on must be the screen's
// bytes from its title on, to the byte.
void checkSameBytes(std::string_view received, const std::string& screen, const char* who)
{
    std::string_view expected = std::string_view(screen).substr(screen.find(ScreenTitle));
    if (received.substr(0, expected.size()) != expected)
        throw std::runtime_error(std::string(who) + " did not deliver the screen byte for byte");
}

// Keeps the calling process (the door's child before its exec) on one CPU.
void stayOnCpu(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

StreamRun doorDisplay(const std::string& screen, Transport transport, bool sysopTerminal,
                      const std::string& program = {}, int doorCpu = -1)
{
    DoorUnderTest door(transport, screenSetup(screen));
    useDoorProgram(door);
    if (!program.empty())
        door.setProgram(program);
    if (doorCpu >= 0)
        door.beforeExec([doorCpu] { stayOnCpu(doorCpu); });
    startAndAnswerRip(door, sysopTerminal);
    // Read by the bulk reader from the RIP answer on: on TCP the door could
    // otherwise write megabytes ahead into the socket's buffers before the
    // clock starts, and the bytes counted would not be the CPU's.
    BulkReader reader(door.caller().fd(), screen.size());
    reader.seed(door.caller().received());
    if (sysopTerminal)
        reader.alsoRead(&door.sysop());
    MarkerWatch title(ScreenTitle), end(ScreenEnd);
    if (!reader.readUntil([&](const std::string& data) { return title.seenIn(data); }, StreamWaitMs))
        throw std::runtime_error("the screen did not come");
    StreamRun run;
    auto start = Clock::now();
    // Run time to the nanosecond: a 1 MB screen takes a few clock ticks.
    double cpuBefore = ProcessRunSeconds(door.pid());
    long sleepsBefore = ProcessWakes(door.pid());
    double systemBefore = ProcessSystemSeconds(door.pid());
    if (!reader.readUntil([&](const std::string& data) { return end.seenIn(data); }, StreamWaitMs))
        throw std::runtime_error("the screen did not end");
    run.seconds = secondsSince(start);
    run.cpuSeconds = ProcessRunSeconds(door.pid()) - cpuBefore;
    run.systemSeconds = ProcessSystemSeconds(door.pid()) - systemBefore;
    run.sleeps = ProcessWakes(door.pid()) - sleepsBefore;
    run.bytes = end.position() - title.position();
    checkSameBytes(std::string_view(reader.data()).substr(title.position(), run.bytes + ScreenEnd.size()),
                   screen.substr(0, screen.find(ScreenEnd) + ScreenEnd.size()), "the door");
    door.caller().hangUp();
    door.waitExit();
    return run;
}

// The sink a reference writes to: the same kind of line the door's caller is on.
class Sink {
public:
    explicit Sink(Transport transport)
    {
        if (transport == Transport::Pty) {
            pty_ = std::make_unique<testing_support::TestPty>();
            termios raw = pty_->modes();
            ::cfmakeraw(&raw);
            ::tcsetattr(pty_->slave(), TCSANOW, &raw);
            readEnd_ = pty_->takeMaster();
            return;
        }
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address_;
        int size = SocketBufferBytes;
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length) != 0)
            throw std::runtime_error("cannot listen on the loopback");
    }
    ~Sink()
    {
        if (listener_ >= 0)
            ::close(listener_);
        if (readEnd_ >= 0)
            ::close(readEnd_);
    }

    // In the child: makes standard output the sink.
    void becomeOutput()
    {
        if (pty_) {
            ::dup2(pty_->slave(), 1);
            return;
        }
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0)
            ::_exit(126);
        ::dup2(fd, 1);
    }

    // In the parent, after the fork: the end to read.
    int readEnd()
    {
        if (!pty_)
            readEnd_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return readEnd_;
    }

private:
    std::unique_ptr<testing_support::TestPty> pty_;
    int listener_ = -1;
    int readEnd_ = -1;
    sockaddr_in address_{};
};

double secondsOf(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// Waits for the child; its CPU seconds in all and in the kernel.
void takeChildCpu(pid_t child, StreamRun& run)
{
    rusage usage{};
    int status = 0;
    ::wait4(child, &status, 0, &usage);
    run.systemSeconds = secondsOf(usage.ru_stime);
    run.cpuSeconds = secondsOf(usage.ru_utime) + run.systemSeconds;
}

// A reference writer in a child process: cat, or the floor's model.
StreamRun referenceDisplay(const std::string& screen, Transport transport, const std::function<void()>& send,
                           const char* who)
{
    Sink sink(transport);
    StreamRun run;
    auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        sink.becomeOutput();
        send();
        ::_exit(127);
    }
    BulkReader reader(sink.readEnd(), screen.size());
    reader.readUntil([&](const std::string& data) { return data.size() >= screen.size(); }, StreamWaitMs);
    run.seconds = secondsSince(start);
    run.bytes = reader.data().size();
    takeChildCpu(child, run);
    if (run.bytes < screen.size())
        throw std::runtime_error(std::string(who) + " did not deliver the screen");
    checkSameBytes(std::string_view(reader.data()).substr(screen.find(ScreenTitle)), screen, who);
    return run;
}

StreamRun catDisplay(const std::string& screen, const std::string& path, Transport transport)
{
    return referenceDisplay(
        screen, transport,
        [&] { ::execl("/bin/cat", "cat", path.c_str(), static_cast<char*>(nullptr)); }, "cat");
}

StreamRun floorDisplay(const std::string& screen, Transport transport)
{
    return referenceDisplay(
        screen, transport,
        [&] { ::_exit(LeanBytePathSend(screen, 1) == screen.size() ? 0 : 1); }, "the floor");
}

// Every run on standard error as it ends (the table has only the medians).
struct Runs {
    const char* name;
    std::vector<double> rates, cpu, kernel;
    void add(const StreamRun& run)
    {
        std::fprintf(stderr, "  %s: %.2f MB/s, %.1f ns CPU a byte, %.0f %% in the kernel, %ld sleeps\n", name,
                     run.megabytesPerSecond(), 1e3 * run.cpuPerMegabyte(), run.systemShare(), run.sleeps);
        rates.push_back(run.megabytesPerSecond());
        cpu.push_back(run.cpuPerMegabyte());
        kernel.push_back(run.systemShare());
    }
};

std::string writeScreenFile(const std::string& screen)
{
    char path[] = "/tmp/kestriva-bench-screen-XXXXXX";
    int file = ::mkstemp(path);
    if (file < 0 || ::write(file, screen.data(), screen.size()) != static_cast<ssize_t>(screen.size()))
        throw std::runtime_error("cannot write the screen file");
    ::close(file);
    return path;
}

// The largest distance of a run from the median, in per cent of it.
double largestDeviation(const std::vector<double>& runs)
{
    double median = Median(runs), largest = 0;
    for (double run : runs)
        largest = std::max(largest, std::abs(run / median - 1));
    return 100 * largest;
}

// Each of the door's runs against the floor's run of the same round: the
// machine's state of that moment (another guest on the same core, say)
// weighs on both alike and drops out.
std::vector<double> roundByRound(const std::vector<double>& door, const std::vector<double>& floor,
                                 int floorRunsPerDoorRun = 1)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < door.size(); ++i)
        ratios.push_back(door[i] / floor[i * static_cast<std::size_t>(floorRunsPerDoorRun)]);
    return ratios;
}

void measureDisplays()
{
    std::string screen = LargeScreen(ScreenBytes);
    screen.pop_back();   // without its Ctrl-Z: cat sends what the door shows
    std::string path = writeScreenFile(screen);
    struct Line {
        Transport transport;
        const char* name;
        int rounds;
        int terminalEvery;
    };
    for (Line line : {Line{Transport::Pty, "pty", PtyRounds, TerminalEvery}, Line{Transport::Tcp, "TCP", TcpRounds, 1}}) {
        Runs memory{"door", {}, {}, {}}, terminal{"door, local terminal", {}, {}, {}}, cat{"cat", {}, {}, {}},
            lean{"floor", {}, {}, {}};
        for (int round = 0; round < line.rounds; ++round) {
            memory.add(doorDisplay(screen, line.transport, false));
            cat.add(catDisplay(screen, path, line.transport));
            lean.add(floorDisplay(screen, line.transport));
            if (round % line.terminalEvery == 0)
                terminal.add(doorDisplay(screen, line.transport, true));
        }
        std::string sink = std::string(" to a caller on ") + line.name;
        ReportBenchMedian("cat of the screen" + sink, cat.rates, "MB/s");
        ReportBenchMedian("cat of the screen" + sink + ", CPU", cat.cpu, "CPU-s/MB");
        ReportBenchMedian("floor: lean model of one byte's path" + sink, lean.rates, "MB/s");
        ReportBenchMedian("floor: lean model of one byte's path" + sink + ", CPU", lean.cpu, "CPU-s/MB");
        ReportBenchMedian("floor: lean model of one byte's path" + sink + ", CPU in the kernel", lean.kernel, "% of its CPU");
        for (auto [runs, local] : {std::pair{&memory, "KESTRIVA_LOCAL=none"}, std::pair{&terminal, "local terminal"}}) {
            std::string what = "screen display" + sink + " (" + local + ")";
            ReportBenchMedian(what, runs->rates, "MB/s");
            ReportBenchResult(what + " / cat", Median(runs->rates) / Median(cat.rates), "ratio");
            ReportBenchMedian(what + ", CPU", runs->cpu, "CPU-s/MB");
            ReportBenchResult(what + ", CPU / floor's", Median(runs->cpu) / Median(lean.cpu), "ratio");
            int floorRunsPerRun = runs == &terminal ? line.terminalEvery : 1;
            ReportBenchMedian(what + ", CPU / floor's of the same round", roundByRound(runs->cpu, lean.cpu, floorRunsPerRun),
                              "ratio");
            ReportBenchMedian(what + ", CPU in the kernel", runs->kernel, "% of its CPU");
        }
        ReportBenchResult("screen display" + sink + " (KESTRIVA_LOCAL=none): largest distance of a run from the median",
                          largestDeviation(memory.rates), "% of the rate");
        ReportBenchResult("floor" + sink + ": largest distance of a run from the median", largestDeviation(lean.rates),
                          "% of the rate");
        ReportBenchResult("screen display" + sink + " (KESTRIVA_LOCAL=none), rate / floor's of the same round: "
                          "largest distance from the median",
                          largestDeviation(roundByRound(memory.rates, lean.rates)), "%");
        ReportBenchResult("local terminal's cost, screen display" + sink,
                          100 * (Median(memory.rates) / Median(terminal.rates) - 1), "% more time");
    }
    ::unlink(path.c_str());
}

double secondsToFirstPage(bool answersRip, Transport transport = Transport::Pty)
{
    DoorUnderTest door(transport, StandardSetup());
    useDoorProgram(door);
    auto start = Clock::now();
    if (!door.start() || !door.waitForCaller(RipQuery))
        throw std::runtime_error("the door did not start");
    if (answersRip)
        door.caller().type(RipAnswer);
    if (!door.waitForCaller(Prompt))
        throw std::runtime_error("no first page");
    double seconds = secondsSince(start);
    door.caller().hangUp();
    door.waitExit();
    return seconds;
}

void measureFirstPages()
{
    std::vector<double> answering, silent;
    for (int round = 0; round < FirstPageRounds; ++round) {
        answering.push_back(secondsToFirstPage(true));
        silent.push_back(secondsToFirstPage(false));
    }
    ReportBenchResult("exec to first complete page, caller answers the RIP query", Median(answering), "s");
    ReportBenchResult("exec to first complete page, silent caller", Median(silent), "s");
}

// The same first page to a caller on TCP and on a pty, alternated: what
// the line adds (a tail held back at the end of a burst shows here).
void measureFirstPageByLine()
{
    std::vector<double> pty, tcp, difference;
    for (int round = 0; round < LineFirstPageRounds; ++round) {
        pty.push_back(1000 * secondsToFirstPage(true, Transport::Pty));
        tcp.push_back(1000 * secondsToFirstPage(true, Transport::Tcp));
        difference.push_back(tcp.back() - pty.back());
    }
    ReportBenchMedian("exec to first complete page on a pty, caller answers the RIP query", pty, "ms");
    ReportBenchMedian("exec to first complete page on TCP, caller answers the RIP query", tcp, "ms");
    ReportBenchMedian("first page on TCP - on a pty, of the same round", difference, "ms");
}

// One display timed from the moment its first bytes reach the caller: the
// caller reads from the RIP answer on, so that the door cannot have written
// ahead into the socket's buffers before the clock starts.
StreamRun screenFromItsFirstByte(const std::string& screen, Transport transport)
{
    DoorUnderTest door(transport, screenSetup(screen));
    useDoorProgram(door);
    startAndAnswerRip(door, false);
    BulkReader reader(door.caller().fd(), screen.size());
    reader.seed(door.caller().received());
    MarkerWatch title(ScreenTitle), end(ScreenEnd);
    if (!reader.readUntil([&](const std::string& data) { return title.seenIn(data); }, StreamWaitMs))
        throw std::runtime_error("the screen did not come");
    auto start = Clock::now();
    double cpuBefore = ProcessRunSeconds(door.pid());
    double runnableBefore = ProcessRunnableSeconds(door.pid());
    if (!reader.readUntil([&](const std::string& data) { return end.seenIn(data); }, StreamWaitMs))
        throw std::runtime_error("the screen did not end");
    StreamRun run;
    run.seconds = secondsSince(start);
    run.cpuSeconds = ProcessRunSeconds(door.pid()) - cpuBefore;
    run.runnableSeconds = ProcessRunnableSeconds(door.pid()) - runnableBefore;
    run.bytes = end.position() - title.position();
    door.caller().hangUp();
    door.waitExit();
    return run;
}

// A 1 MB screen shown on each line: its wall time from the first byte of
// the screen to its end against the CPU the door used meanwhile. A burst
// whose tail waits for the peer's acknowledgement takes longer than its CPU.
void measureScreenWallAgainstCpu()
{
    std::string screen = LargeScreen(NodeScreenBytes);
    screen.pop_back();
    for (Transport transport : {Transport::Pty, Transport::Tcp}) {
        std::vector<double> wall, cpu, ratio, asleep;
        for (int round = 0; round < LineFirstPageRounds; ++round) {
            StreamRun run = screenFromItsFirstByte(screen, transport);
            wall.push_back(1000 * run.seconds);
            cpu.push_back(1000 * run.cpuSeconds);
            ratio.push_back(run.seconds / run.cpuSeconds);
            asleep.push_back(100 * (run.seconds - run.cpuSeconds - run.runnableSeconds) / run.cpuSeconds);
        }
        std::string line = transport == Transport::Tcp ? "TCP" : "a pty";
        ReportBenchMedian("1 MB screen to a caller on " + line + ": wall time", wall, "ms");
        ReportBenchMedian("1 MB screen to a caller on " + line + ": the door's CPU", cpu, "ms");
        ReportBenchMedian("1 MB screen to a caller on " + line + ": wall / CPU", ratio, "ratio");
        // Wall time less CPU less the time the door was ready but found no
        // CPU free: what it spent waiting for its line.
        ReportBenchMedian("1 MB screen to a caller on " + line + ": the door asleep", asleep, "% of its CPU");
    }
}

// Reads every end until done holds for each (or the time is up), reading
// only the ends that poll finds readable: the one reading thread must not
// be what the nodes wait for.
bool pumpAll(const std::vector<PeerEnd*>& ends, const std::function<bool(int)>& done, int ms)
{
    auto start = Clock::now();
    std::vector<int> waiting;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        ends[i]->pump();
        if (!done(static_cast<int>(i)))
            waiting.push_back(static_cast<int>(i));
    }
    std::vector<pollfd> fds;
    while (!waiting.empty()) {
        if (secondsSince(start) * 1000 > ms)
            return false;
        fds.clear();
        for (int i : waiting)
            fds.push_back(pollfd{ends[i]->fd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        std::vector<int> still;
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            int i = waiting[k];
            if (fds[k].revents != 0)
                ends[i]->pump();
            if (!done(i))
                still.push_back(i);
        }
        waiting.swap(still);
    }
    return true;
}

// Reads every end on a thread of its own until done holds for it (or the
// time is up): no end waits for another's reader, as the nodes of a real
// machine do not. done(i) is asked only on end i's thread.
bool pumpEachOnItsOwn(const std::vector<PeerEnd*>& ends, const std::function<bool(int)>& done, int ms)
{
    std::vector<char> finished(ends.size(), 0);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        readers.emplace_back([&, i] {
            auto start = Clock::now();
            int index = static_cast<int>(i);
            ends[i]->pump();
            while (!done(index)) {
                if (secondsSince(start) * 1000 > ms)
                    return;
                pollfd entry{ends[i]->fd(), POLLIN, 0};
                if (::poll(&entry, 1, 20) > 0)
                    ends[i]->pump();
            }
            finished[i] = 1;
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    return std::all_of(finished.begin(), finished.end(), [](char f) { return f != 0; });
}

// NodeCount cats of the screen at once, each to a pty of its own: from the
// first start to the last byte.
double secondsForAllCats(const std::string& screen)
{
    std::string path = writeScreenFile(screen);
    std::vector<std::unique_ptr<testing_support::TestPty>> ptys;
    std::vector<std::unique_ptr<PeerEnd>> readers;
    std::vector<pid_t> children;
    for (int i = 0; i < NodeCount; ++i) {
        ptys.push_back(std::make_unique<testing_support::TestPty>());
        termios raw = ptys.back()->modes();
        ::cfmakeraw(&raw);
        ::tcsetattr(ptys.back()->slave(), TCSANOW, &raw);
        readers.push_back(std::make_unique<PeerEnd>(ptys.back()->takeMaster()));
    }
    auto start = Clock::now();
    for (auto& pty : ptys) {
        pid_t child = ::fork();
        if (child == 0) {
            ::dup2(pty->slave(), 1);
            ::execl("/bin/cat", "cat", path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(child);
    }
    std::vector<PeerEnd*> ends;
    for (auto& reader : readers)
        ends.push_back(reader.get());
    bool all = pumpEachOnItsOwn(ends, [&](int i) { return ends[i]->received().size() >= screen.size(); }, StreamWaitMs);
    double seconds = secondsSince(start);
    for (pid_t child : children)
        ::waitpid(child, nullptr, 0);
    ::unlink(path.c_str());
    if (!all)
        throw std::runtime_error("a cat did not deliver its screen");
    return seconds;
}

// What idle processes used together over one sample, this process reading
// all their lines meanwhile. Their CPU is their run time to the nanosecond:
// a lean waiter uses less than a clock tick in a sample, and a fresh one
// starts at none, so clock ticks would round all of it away.
struct IdleSample {
    double share = 0;        // of a core, in per cent
    double cpuPerWake = 0;   // microseconds
};

IdleSample sampleIdle(const std::vector<pid_t>& pids, const std::vector<PeerEnd*>& lines)
{
    auto used = [&pids] {
        std::pair<double, long> total{0, 0};   // CPU seconds, wakes
        for (pid_t pid : pids) {
            total.first += ProcessRunSeconds(pid);
            total.second += ProcessWakes(pid);
        }
        return total;
    };
    auto before = used();
    auto start = Clock::now();
    pumpAll(lines, [](int) { return false; }, NodeCpuSampleMs);
    double seconds = secondsSince(start);
    auto after = used();
    double cpu = after.first - before.first;
    return {100 * cpu / seconds, 1e6 * cpu / static_cast<double>(std::max(after.second - before.second, 1L))};
}

// A process's proportional set size (its private pages, and its share of
// those it shares), in kB.
double pssKilobytes(pid_t pid)
{
    std::FILE* rollup = std::fopen(("/proc/" + std::to_string(pid) + "/smaps_rollup").c_str(), "r");
    if (!rollup)
        return 0;
    char line[256];
    double kilobytes = 0;
    while (std::fgets(line, sizeof line, rollup))
        if (std::sscanf(line, "Pss: %lf kB", &kilobytes) == 1)
            break;
    std::fclose(rollup);
    return kilobytes;
}

std::vector<double> pssOf(const std::vector<pid_t>& pids)
{
    std::vector<double> sizes;
    for (pid_t pid : pids)
        sizes.push_back(pssKilobytes(pid));
    return sizes;
}

// NodeCount cats at once, each waiting to read from a pty of its own: the
// memory of the smallest program that holds a caller's line open.
std::vector<double> idleCatsPss()
{
    std::vector<std::unique_ptr<testing_support::TestPty>> ptys;
    std::vector<pid_t> cats;
    for (int i = 0; i < NodeCount; ++i) {
        ptys.push_back(std::make_unique<testing_support::TestPty>());
        pid_t child = ::fork();
        if (child == 0) {
            ::dup2(ptys.back()->slave(), 0);
            ::dup2(ptys.back()->slave(), 1);
            ::execl("/bin/cat", "cat", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        cats.push_back(child);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> sizes = pssOf(cats);
    for (pid_t cat : cats) {
        ::kill(cat, SIGTERM);
        ::waitpid(cat, nullptr, 0);
    }
    return sizes;
}

// NodeCount lean idle waiters at once, each on a pty of its own.
IdleSample leanNodesIdle()
{
    std::vector<std::unique_ptr<LeanIdleNode>> nodes;
    std::vector<pid_t> pids;
    std::vector<PeerEnd*> lines;
    for (int i = 0; i < NodeCount; ++i) {
        nodes.push_back(std::make_unique<LeanIdleNode>(NodePromptDelay));
        pids.push_back(nodes.back()->pid());
        lines.push_back(&nodes.back()->caller());
    }
    if (!pumpAll(lines, [&lines](int i) { return !lines[i]->received().empty(); }, DefaultWaitMs))
        throw std::runtime_error("a lean idle waiter did not start");
    return sampleIdle(pids, lines);
}

void measureNodes()
{
    PeerSetup setup = StandardSetup();
    setup.screen = LargeScreen(NodeScreenBytes);
    setup.config.PromptEffect = 0;   // pulsing
    setup.config.PromptDelay = NodePromptDelay;
    std::vector<IdleSample> lean{leanNodesIdle()};
    std::vector<std::unique_ptr<DoorUnderTest>> doors;
    std::vector<PeerEnd*> callers;
    for (int i = 0; i < NodeCount; ++i) {
        doors.push_back(std::make_unique<DoorUnderTest>(Transport::Pty, setup));
        useDoorProgram(*doors.back());
        doors.back()->launch();
        callers.push_back(&doors.back()->caller());
    }
    for (auto& door : doors)
        if (!door->awaitLine(DefaultWaitMs))
            throw std::runtime_error("a node did not start");
    auto sees = [&](std::string_view text) {
        return [&callers, text](int i) { return callers[i]->received().find(text) != std::string::npos; };
    };
    if (!pumpAll(callers, sees(RipQuery), DefaultWaitMs))
        throw std::runtime_error("a node sent no RIP query");
    // Timed from the first screen's title to the last screen's end: the
    // RIP answer's wait before the screens (222 ms) is the start-up's.
    std::vector<MarkerWatch> ends(doors.size(), MarkerWatch(ScreenEnd));
    for (PeerEnd* caller : callers)
        caller->type(RipAnswer);
    std::vector<std::optional<Clock::time_point>> titles(doors.size());
    auto shown = [&](int i) {
        const std::string& received = callers[i]->received();
        if (!titles[i] && received.find(ScreenTitle) != std::string::npos)
            titles[i] = Clock::now();
        return ends[i].seenIn(received);
    };
    if (!pumpEachOnItsOwn(callers, shown, StreamWaitMs))
        throw std::runtime_error("a node did not show its screen");
    Clock::time_point firstTitle = Clock::now();
    for (const auto& title : titles)
        firstTitle = std::min(firstTitle, title.value_or(firstTitle));
    double doorSeconds = secondsSince(firstTitle);

    if (!pumpAll(callers, sees(Prompt), DefaultWaitMs))
        throw std::runtime_error("a node did not reach its prompt");
    std::vector<pid_t> pids;
    for (auto& door : doors)
        pids.push_back(door->pid());
    IdleSample idle = sampleIdle(pids, callers);
    std::vector<double> doorPss = pssOf(pids);
    for (PeerEnd* caller : callers)
        caller->hangUp();
    for (auto& door : doors)
        door->waitExit();
    doors.clear();
    lean.push_back(leanNodesIdle());

    std::string screen = setup.screen;
    screen.pop_back();   // without its Ctrl-Z: cat sends what the door shows
    double catSeconds = secondsForAllCats(screen);
    std::string nodes = std::to_string(NodeCount);
    ReportBenchResult(nodes + " nodes at once: all show a 1 MB screen (first start to last end)", doorSeconds, "s");
    ReportBenchResult(nodes + " cats of the same screen at once, each to its own pty", catSeconds, "s");
    ReportBenchResult(nodes + " nodes showing the screen / " + nodes + " cats", doorSeconds / catSeconds, "ratio");
    std::string leanWaits = nodes + " lean idle waits (ppoll + the prompt's write every " +
                            std::to_string(NodePromptDelay) + " ms)";
    std::vector<double> leanShares, leanPerWake;
    for (const IdleSample& sample : lean) {
        leanShares.push_back(sample.share);
        leanPerWake.push_back(sample.cpuPerWake);
    }
    ReportBenchResult(nodes + " nodes at the pulsing prompt: CPU of all together", idle.share, "% of a core");
    ReportBenchMedian(leanWaits + ": CPU of all together", leanShares, "% of a core");
    ReportBenchResult(nodes + " nodes at the pulsing prompt / " + nodes + " lean idle waits", idle.share / Median(leanShares),
                      "ratio");
    ReportBenchResult(nodes + " nodes at the pulsing prompt: CPU a wake", idle.cpuPerWake, "us");
    ReportBenchMedian(leanWaits + ": CPU a wake", leanPerWake, "us");
    std::vector<double> catPss = idleCatsPss();
    ReportBenchMedian(nodes + " nodes at the pulsing prompt: memory (PSS) a door", doorPss, "kB");
    ReportBenchMedian(nodes + " cats waiting on a pty each: memory (PSS) a cat", catPss, "kB");
}

// Starts the door under callgrind, counting only inside the function
// named, and answers its RIP query.
void startUnderCallgrind(DoorUnderTest& door, const std::string& counted, const std::string& output)
{
    door.runUnder({"/usr/bin/valgrind", "--tool=callgrind", "--collect-atstart=no", "--toggle-collect=" + counted + "*",
                   "--callgrind-out-file=" + output});
    door.launch();
    if (!door.awaitLine(60000) || !door.waitForCaller(RipQuery, 0, 60000))
        throw std::runtime_error("the door did not start under callgrind");
    door.caller().type(RipAnswer);
}

// One display of a 1 MB screen to a caller on a pty under callgrind,
// counted only inside the file display: its instructions per byte, by
// function, for bench/profile-byte.
void profileOneByte(const std::string& output, bool utf8 = false)
{
    std::string screen = LargeScreen(NodeScreenBytes);
    screen.pop_back();
    DoorUnderTest door(Transport::Pty, screenSetup(screen));
    useDoorProgram(door);
    if (utf8)
        door.setEnvironment("KESTRIVA_COM1_UTF8", "1");
    startUnderCallgrind(door, "DoorShowFile", output);
    if (!door.waitForCaller(ScreenEnd, 0, StreamWaitMs))
        throw std::runtime_error("the screen did not end");
    const std::string& received = door.caller().received();
    std::size_t bytes = received.find(ScreenEnd) - received.find(ScreenTitle);
    if (utf8)   // the screen's bytes, not their longer UTF-8 forms
        bytes = screen.find(ScreenEnd) - screen.find(ScreenTitle);
    door.caller().hangUp();
    door.waitExit(60000);
    std::printf("%zu\n", bytes);   // the bytes shown, for bench/profile-byte
}

// The pulsing prompt (delay 120 ms) under callgrind, counted only inside
// the prompt's wait while a caller reads everything and types nothing: the
// steps it drew (each is one wake), for bench/profile-idle.
void profileIdleWakes(const std::string& output)
{
    constexpr int IdleMs = 8000;
    PeerSetup setup = StandardSetup();
    setup.config.PromptEffect = 0;
    setup.config.PromptDelay = 120;
    DoorUnderTest door(Transport::Pty, setup);
    startUnderCallgrind(door, "WaitWithPrompt", output);
    if (!door.waitForCaller(Prompt, 0, 60000))
        throw std::runtime_error("no prompt under callgrind");
    std::size_t first = door.caller().received().find(Prompt);
    door.waitUntil([] { return false; }, IdleMs);
    door.caller().hangUp();
    door.waitExit(60000);
    const std::string& received = door.caller().received();
    std::size_t steps = 0;
    for (std::size_t at = first; at != std::string::npos; at = received.find(Prompt, at + Prompt.size()))
        ++steps;
    std::printf("%zu\n", steps);   // the prompt steps drawn, for bench/profile-idle
}

// Another build of the door against this one, their runs alternated on a
// pty (the machine's load then weighs on both alike): median rate and CPU
// of each. With CPUs given, the door runs on the one and its reader (this
// process) on the other.
void compareWith(const std::string& other, int rounds, int doorCpu = -1, int readerCpu = -1)
{
    if (readerCpu >= 0)
        stayOnCpu(readerCpu);
    std::string screen = LargeScreen(ScreenBytes);
    screen.pop_back();
    Runs theOther{"the other build", {}, {}, {}}, thisOne{"this build", {}, {}, {}};
    for (int round = 0; round < rounds; ++round) {
        theOther.add(doorDisplay(screen, Transport::Pty, false, other, doorCpu));
        thisOne.add(doorDisplay(screen, Transport::Pty, false, {}, doorCpu));
    }
    for (Runs* runs : {&theOther, &thisOne}) {
        ReportBenchMedian(std::string("screen display to a caller on pty, ") + runs->name, runs->rates, "MB/s");
        ReportBenchMedian(std::string("screen display to a caller on pty, ") + runs->name + ", CPU", runs->cpu,
                          "CPU-s/MB");
    }
}

} // namespace

// With arguments, only the parts named: display, firstpage, lines, nodes
// (after "--door=PATH", with another build's door); or
// "profile FILE", "profile-utf8 FILE", "profile-idle FILE", "floor-once" or "compare OTHER-KESTRIVA ROUNDS [DOOR-CPU
// READER-CPU]", which are not part of the table.
int main(int argc, char** argv)
{
    std::vector<std::string> parts(argv + 1, argv + argc);
    if (!parts.empty() && parts[0].rfind("--door=", 0) == 0) {
        doorProgram = parts[0].substr(7);
        parts.erase(parts.begin());
    }
    if (parts.size() == 2 && parts[0] == "profile") {
        profileOneByte(parts[1]);
        return 0;
    }
    if (parts.size() == 2 && parts[0] == "profile-utf8") {   // the same on a line that speaks UTF-8
        profileOneByte(parts[1], true);
        return 0;
    }
    if (parts.size() == 2 && parts[0] == "profile-idle") {
        profileIdleWakes(parts[1]);
        return 0;
    }
    if ((parts.size() == 3 || parts.size() == 5) && parts[0] == "compare") {   // OTHER ROUNDS [DOOR-CPU READER-CPU]
        bool pinned = parts.size() == 5;
        compareWith(parts[1], std::stoi(parts[2]), pinned ? std::stoi(parts[3]) : -1, pinned ? std::stoi(parts[4]) : -1);
        return 0;
    }
    if (parts.size() == 1 && parts[0] == "floor-once") {   // for a profiler run of the floor alone
        std::string screen = LargeScreen(NodeScreenBytes);
        screen.pop_back();
        StreamRun run = floorDisplay(screen, Transport::Pty);
        std::fprintf(stderr, "%.1f ns CPU a byte\n", 1e3 * run.cpuPerMegabyte());
        std::printf("%zu\n", run.bytes);
        return 0;
    }
    auto wanted = [&](const char* part) { return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end(); };
    if (wanted("display"))
        measureDisplays();
    if (wanted("firstpage"))
        measureFirstPages();
    if (wanted("lines")) {
        measureFirstPageByLine();
        measureScreenWallAgainstCpu();
    }
    if (wanted("nodes"))
        measureNodes();
    return 0;
}
