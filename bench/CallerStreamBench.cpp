// The caller's stream through the whole real program, measured side by side
// with cat of the same bytes to the same kind of sink in one run:
// - a large ANSI screen to a caller on a pty and on loopback TCP, with the
//   local screen in memory (KESTRIVA_LOCAL=none) and on a terminal: rate,
//   share of cat's rate, CPU seconds per MB for the door and for cat;
// - exec to the first complete page for a caller that answers the RIP query
//   and for one that does not;
// - fifty nodes at once: the time for all of them to show a 1 MB screen, and
//   the CPU all of them use at the pulsing prompt.
// Door and cat runs alternate; each figure is the median of its runs.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t ScreenBytes = 8 * 1024 * 1024;
constexpr int DisplayRounds = 3;   // each of door, cat, door with terminal
constexpr int FirstPageRounds = 5;
constexpr int NodeCount = 50;
constexpr std::size_t NodeScreenBytes = 1024 * 1024;
constexpr int NodeCpuSampleMs = 5000;
constexpr int StreamWaitMs = 300000;
constexpr std::string_view RipAnswer = "RIPSCRIP015400";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct StreamRun {
    double seconds = 0;
    std::size_t bytes = 0;
    double cpuSeconds = 0;
    double megabytesPerSecond() const { return static_cast<double>(bytes) / seconds / 1e6; }
    double cpuPerMegabyte() const { return cpuSeconds / (static_cast<double>(bytes) / 1e6); }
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

StreamRun doorDisplay(const std::string& screen, Transport transport, bool sysopTerminal)
{
    DoorUnderTest door(transport, screenSetup(screen));
    startAndAnswerRip(door, sysopTerminal);
    if (!door.waitForCaller(ScreenTitle))
        throw std::runtime_error("the screen did not come");
    StreamRun run;
    auto start = Clock::now();
    double cpuBefore = ProcessCpuSeconds(door.pid());
    std::size_t first = door.caller().received().find(ScreenTitle);
    MarkerWatch end(ScreenEnd);
    if (!door.waitUntil([&] { return end.seenIn(door.caller().received()); }, StreamWaitMs))
        throw std::runtime_error("the screen did not end");
    run.seconds = secondsSince(start);
    run.cpuSeconds = ProcessCpuSeconds(door.pid()) - cpuBefore;
    run.bytes = end.position() - first;
    door.caller().hangUp();
    door.waitExit();
    return run;
}

// The sink cat writes to: the same kind of line the door's caller is on.
class CatSink {
public:
    explicit CatSink(Transport transport)
    {
        if (transport == Transport::Pty) {
            pty_ = std::make_unique<TestPty>();
            termios raw = pty_->modes();
            ::cfmakeraw(&raw);
            ::tcsetattr(pty_->slave(), TCSANOW, &raw);
            reader_.attach(pty_->takeMaster());
            return;
        }
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address_;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length) != 0)
            throw std::runtime_error("cannot listen on the loopback");
    }
    ~CatSink()
    {
        if (listener_ >= 0)
            ::close(listener_);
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

    // In the parent, after the fork.
    void connect()
    {
        if (pty_)
            return;
        reader_.attach(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
    }

    PeerEnd& reader() { return reader_; }

private:
    std::unique_ptr<TestPty> pty_;
    int listener_ = -1;
    sockaddr_in address_{};
    PeerEnd reader_;
};

StreamRun catDisplay(const std::string& path, std::size_t size, Transport transport)
{
    CatSink sink(transport);
    StreamRun run;
    auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        sink.becomeOutput();
        ::execl("/bin/cat", "cat", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    sink.connect();
    PeerEnd& reader = sink.reader();
    while (reader.received().size() < size && !reader.endSeen() && secondsSince(start) < 120) {
        pollfd entry{reader.fd(), POLLIN, 0};
        ::poll(&entry, 1, 20);
        reader.pump();
    }
    run.seconds = secondsSince(start);
    run.bytes = reader.received().size();
    rusage usage{};
    int status = 0;
    ::wait4(child, &status, 0, &usage);
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (run.bytes < size)
        throw std::runtime_error("cat did not deliver the screen");
    return run;
}

struct Medians {
    double rate = 0;
    double cpuPerMegabyte = 0;
};

Medians medians(const std::vector<StreamRun>& runs)
{
    std::vector<double> rates, cpu;
    for (const StreamRun& run : runs) {
        rates.push_back(run.megabytesPerSecond());
        cpu.push_back(run.cpuPerMegabyte());
    }
    return {median(rates), median(cpu)};
}

std::string writeScreenFile(const std::string& screen)
{
    char path[] = "/tmp/kestriva-bench-screen-XXXXXX";
    int file = ::mkstemp(path);
    if (file < 0 || ::write(file, screen.data(), screen.size()) != static_cast<ssize_t>(screen.size()))
        throw std::runtime_error("cannot write the screen file");
    ::close(file);
    return path;
}

void measureDisplays()
{
    std::string screen = LargeScreen(ScreenBytes);
    screen.pop_back();   // without its Ctrl-Z: cat sends what the door shows
    std::string path = writeScreenFile(screen);
    struct Line {
        Transport transport;
        const char* name;
    };
    for (Line line : {Line{Transport::Pty, "pty"}, Line{Transport::Tcp, "TCP"}}) {
        std::vector<StreamRun> memory, terminal, cat;
        for (int round = 0; round < DisplayRounds; ++round) {
            memory.push_back(doorDisplay(screen, line.transport, false));
            cat.push_back(catDisplay(path, screen.size(), line.transport));
            terminal.push_back(doorDisplay(screen, line.transport, true));
        }
        Medians catFigures = medians(cat);
        std::string sink = std::string(" to a caller on ") + line.name;
        ReportBenchResult("cat of the screen" + sink, catFigures.rate, "MB/s");
        ReportBenchResult("cat of the screen" + sink + ", CPU", catFigures.cpuPerMegabyte, "CPU-s/MB");
        for (auto [runs, local] : {std::pair{&memory, "KESTRIVA_LOCAL=none"}, std::pair{&terminal, "local terminal"}}) {
            Medians door = medians(*runs);
            std::string what = "screen display" + sink + " (" + local + ")";
            ReportBenchResult(what, door.rate, "MB/s");
            ReportBenchResult(what + " / cat", door.rate / catFigures.rate, "ratio");
            ReportBenchResult(what + ", CPU", door.cpuPerMegabyte, "CPU-s/MB");
        }
        ReportBenchResult("local terminal's cost, screen display" + sink,
                          100 * (medians(memory).rate / medians(terminal).rate - 1), "% more time");
    }
    ::unlink(path.c_str());
}

double secondsToFirstPage(bool answersRip)
{
    DoorUnderTest door(Transport::Pty, StandardSetup());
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
    ReportBenchResult("exec to first complete page, caller answers the RIP query", median(answering), "s");
    ReportBenchResult("exec to first complete page, silent caller", median(silent), "s");
}

// Reads every node's caller until done holds for each (or the time is up),
// reading only the lines that poll finds readable: the one reading thread
// must not be what the nodes wait for.
bool pumpAll(std::vector<std::unique_ptr<DoorUnderTest>>& doors, const std::function<bool(int)>& done, int ms)
{
    auto start = Clock::now();
    std::vector<int> waiting;
    for (std::size_t i = 0; i < doors.size(); ++i) {
        doors[i]->caller().pump();
        if (!done(static_cast<int>(i)))
            waiting.push_back(static_cast<int>(i));
    }
    std::vector<pollfd> fds;
    while (!waiting.empty()) {
        if (secondsSince(start) * 1000 > ms)
            return false;
        fds.clear();
        for (int i : waiting)
            fds.push_back(pollfd{doors[i]->caller().fd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        std::vector<int> still;
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            int i = waiting[k];
            if (fds[k].revents != 0)
                doors[i]->caller().pump();
            if (!done(i))
                still.push_back(i);
        }
        waiting.swap(still);
    }
    return true;
}

void measureFiftyNodes()
{
    PeerSetup setup = StandardSetup();
    setup.screen = LargeScreen(NodeScreenBytes);
    setup.config.PromptEffect = 0;   // pulsing
    setup.config.PromptDelay = 120;
    std::vector<std::unique_ptr<DoorUnderTest>> doors;
    for (int i = 0; i < NodeCount; ++i) {
        doors.push_back(std::make_unique<DoorUnderTest>(Transport::Pty, setup));
        doors.back()->launch();
    }
    for (auto& door : doors)
        if (!door->awaitLine(DefaultWaitMs))
            throw std::runtime_error("a node did not start");
    auto sees = [&](std::string_view text) {
        return [&doors, text](int i) { return doors[i]->caller().received().find(text) != std::string::npos; };
    };
    if (!pumpAll(doors, sees(RipQuery), DefaultWaitMs))
        throw std::runtime_error("a node sent no RIP query");
    // Timed from the first screen's title to the last screen's end: the
    // RIP answer's wait before the screens (222 ms) is the start-up's.
    std::vector<MarkerWatch> ends(doors.size(), MarkerWatch(ScreenEnd));
    for (auto& door : doors)
        door->caller().type(RipAnswer);
    std::optional<Clock::time_point> firstTitle;
    auto shown = [&](int i) {
        const std::string& received = doors[i]->caller().received();
        if (!firstTitle && received.find(ScreenTitle) != std::string::npos)
            firstTitle = Clock::now();
        return ends[i].seenIn(received);
    };
    if (!pumpAll(doors, shown, StreamWaitMs) || !firstTitle)
        throw std::runtime_error("a node did not show its screen");
    ReportBenchResult("fifty nodes at once: all show a 1 MB screen (first start to last end)", secondsSince(*firstTitle),
                      "s");

    if (!pumpAll(doors, sees(Prompt), DefaultWaitMs))
        throw std::runtime_error("a node did not reach its prompt");
    double before = 0;
    for (auto& door : doors)
        before += ProcessCpuSeconds(door->pid());
    auto sampleStart = Clock::now();
    pumpAll(doors, [](int) { return false; }, NodeCpuSampleMs);
    double after = 0;
    for (auto& door : doors)
        after += ProcessCpuSeconds(door->pid());
    ReportBenchResult("fifty nodes at the pulsing prompt: CPU of all together",
                      100 * (after - before) / secondsSince(sampleStart), "% of a core");
    for (auto& door : doors)
        door->caller().hangUp();
    for (auto& door : doors)
        door->waitExit();
}

} // namespace

// With arguments, only the parts named: display, firstpage, nodes.
int main(int argc, char** argv)
{
    std::vector<std::string> parts(argv + 1, argv + argc);
    auto wanted = [&](const char* part) { return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end(); };
    if (wanted("display"))
        measureDisplays();
    if (wanted("firstpage"))
        measureFirstPages();
    if (wanted("nodes"))
        measureFiftyNodes();
    return 0;
}
