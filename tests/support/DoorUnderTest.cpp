/*
 * Runs the door as a child process and plays its caller, and if wanted its sysop, over one of the
 * transports. The constructor prepares the test's side of the line, launch turns it into
 * environment settings, spawn forks, and awaitLine completes the connection; start does the last
 * three in one call. Afterwards the waiting methods go through waitUntil, which reads from both
 * ends before it tests a condition. Once the child is reaped, exitCode_ holds its result and keeps
 * later calls from waiting for the same pid again.
 */
#include "tests/support/DoorUnderTest.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/CallerStream.h"
#include "tests/support/HostFiles.h"

namespace peers {
namespace {

using Clock = std::chrono::steady_clock;

// The first descriptor after the standard three. spawn puts the line there and closes from the
// next one upwards, and launch names the same number in the setting.
constexpr int InheritedLineFd = 3;
constexpr const char* OutputFileName = "door-output.txt";

int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative timeout as waiting without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int listenOnLoopback(uint16_t& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one it was.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on the loopback");
    port = ntohs(address.sin_port);
    return fd;
}

// A Unix-domain stream socket listening at path (made afresh).
int listenOnUnixSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, since its closing zero must fit. That zero comes
    // from the address being cleared above, as copy writes none.
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("the socket's path is too long: " + path);
    path.copy(address.sun_path, path.size());
    ::unlink(path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
        throw std::runtime_error("cannot listen on " + path);
    return fd;
}

uint16_t freeLoopbackPort()
{
    uint16_t port = 0;
    ::close(listenOnLoopback(port));
    return port;
}

// Both ends of a loopback TCP connection: the connecting one, the accepted one.
std::pair<int, int> loopbackConnection()
{
    uint16_t port = 0;
    int listener = listenOnLoopback(port);
    int dialled = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    // The kernel completes the connection in the listener's queue, so connect returns before
    // accept4 is called and one thread can do both.
    if (dialled < 0 || ::connect(dialled, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect on the loopback");
    int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (accepted < 0)
        throw std::runtime_error("cannot accept on the loopback");
    return {dialled, accepted};
}

} // namespace

std::string TransportName(Transport transport)
{
    switch (transport) {
    case Transport::Pty: return "Pty";
    case Transport::Tcp: return "Tcp";
    case Transport::Listen: return "Listen";
    case Transport::TelnetTcp: return "TelnetTcp";
    case Transport::Unix: return "Unix";
    case Transport::TelnetUnix: return "TelnetUnix";
    case Transport::Inherited: return "Inherited";
    case Transport::InheritedTelnet: return "InheritedTelnet";
    case Transport::Stdio: return "Stdio";
    case Transport::StdioTerminal: return "StdioTerminal";
    }
    return "?";
}

// Writes the files, then creates whatever must exist before the door starts: a terminal, a
// listening socket, or a connected pair whose far end the child inherits. For Listen only a port
// number is picked, because there the door does the listening. Only the connected pairs give
// caller_ its end here; for the others awaitLine attaches it.
DoorUnderTest::DoorUnderTest(Transport transport, const testing_support::DoorSetup& setup)
    : transport_(transport), comFromDropFile_(setup.comFromDropFile), keepDoorEnd_(setup.keepDoorEnd)
{
    testing_support::InstallSetup(setup, install_);
    switch (transport_) {
    case Transport::Pty:
    case Transport::StdioTerminal:
        linePty_ = std::make_unique<testing_support::TestPty>();
        break;
    case Transport::Tcp:
    case Transport::TelnetTcp:
        listener_ = listenOnLoopback(port_);
        break;
    case Transport::Unix:
    case Transport::TelnetUnix:
        socketPath_ = (install_.root() / "caller.sock").string();
        listener_ = listenOnUnixSocket(socketPath_);
        break;
    case Transport::Listen:
        port_ = freeLoopbackPort();
        break;
    case Transport::Inherited:
    case Transport::Stdio: {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("socketpair failed");
        caller_.attach(ends[0]);
        doorEnd_ = ends[1];
        break;
    }
    case Transport::InheritedTelnet: {
        auto [dialled, accepted] = loopbackConnection();
        caller_.attach(dialled, true);
        doorEnd_ = accepted;
        break;
    }
    }
}

DoorUnderTest::~DoorUnderTest()
{
    // The child is killed and reaped before the descriptors and the installation it uses go away.
    killIfRunning();
    if (listener_ >= 0)
        ::close(listener_);
    if (doorEnd_ >= 0)
        ::close(doorEnd_);
}

void DoorUnderTest::setEnvironment(std::string name, std::string value)
{
    extraEnvironment_.emplace_back(std::move(name), std::move(value));
}

bool DoorUnderTest::start(bool sysopTerminal)
{
    launch(sysopTerminal);
    return awaitLine(DefaultWaitMs);
}

// Returns without waiting for the door to take its line, so a caller of launch has to use
// awaitLine itself before typing on transports that connect later.
void DoorUnderTest::launch(bool sysopTerminal)
{
    std::string port = std::to_string(port_);
    std::string setting;
    switch (transport_) {
    case Transport::Pty: setting = linePty_->path(); break;
    case Transport::Tcp: setting = "tcp:127.0.0.1:" + port; break;
    case Transport::Listen: setting = "listen:" + port; break;
    case Transport::TelnetTcp: setting = "telnet+tcp:127.0.0.1:" + port; break;
    case Transport::Unix: setting = "unix:" + socketPath_; break;
    case Transport::TelnetUnix: setting = "telnet+unix:" + socketPath_; break;
    case Transport::Inherited: setting = "fd:" + std::to_string(InheritedLineFd); break;
    case Transport::InheritedTelnet: setting = "telnet+fd:" + std::to_string(InheritedLineFd); break;
    case Transport::Stdio:
    case Transport::StdioTerminal: setting = "stdio"; break;
    }
    std::vector<std::pair<std::string, std::string>> environment{
        {"PATH", "/usr/bin:/bin"},
        {"TERM", "xterm"},
        {"RA", (install_.root() / "RA").string()},
    };
    if (!comFromDropFile_)
        environment.emplace_back("KESTRIVA_COM1", setting);
    for (const auto& extra : extraEnvironment_) {
        // An entry set by the test replaces the one of the same name. For example, a TERM given
        // through setEnvironment removes xterm first, so the child does not get the variable
        // twice.
        std::erase_if(environment, [&](const auto& entry) { return entry.first == extra.first; });
        environment.push_back(extra);
    }
    if (sysopTerminal) {
        sysopPty_ = std::make_unique<testing_support::TestPty>(100, 30);
        // Taken before the door can touch the terminal; sysopTerminalProblem compares the modes
        // with these afterwards.
        sysopModesAtStart_ = sysopPty_->modes();
    } else if (transport_ != Transport::StdioTerminal) {
        environment.emplace_back("KESTRIVA_LOCAL", "none");
    }
    spawn(environment);
    if (sysopPty_)
        sysop_.attach(sysopPty_->takeMaster());
}

// Forks and executes the door, or the wrapper with the door's path as an argument. All strings and
// pointer lists are built before the fork, so that the child can keep to system calls. The
// pointers lead into program, arguments, variables and wrapper_, which must not change from here
// to execve.
void DoorUnderTest::spawn(const std::vector<std::pair<std::string, std::string>>& environment)
{
    std::string program = program_.empty() ? std::string(KESTRIVA_BUILD_DIR) + "/kestriva" : program_;
    std::string directory = workingDirectory_.empty() ? install_.root().string() : workingDirectory_;
    std::vector<std::string> arguments = arguments_.empty() ? std::vector<std::string>{install_.dosRoot()} : arguments_;
    std::string output = (install_.root() / OutputFileName).string();
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& part : wrapper_)
        argv.push_back(part.data());
    // A wrapper needs the real path to find the program. Without one, execve gets the path
    // separately and argv[0] is just a name.
    if (!wrapper_.empty())
        argv.push_back(program.data());
    else
        argv.push_back(const_cast<char*>("kestriva"));
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Read before the fork so the child can tell whether its parent died before prctl took effect.
    // In that case the death signal would never come, and the child leaves with 126.
    pid_t parent = ::getpid();

    pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // Nothing here may throw or allocate much: only system calls.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(126);
        // These are opened before the standard descriptors are replaced. The copies on 0 to 2
        // survive the closing loop further down, while the originals numbered 3 and above do not.
        int terminal = sysopPty_ ? sysopPty_->slave() : -1;
        int nothing = ::open("/dev/null", O_RDWR);
        int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // setsid comes first because only a session leader without a controlling terminal can
        // acquire one through TIOCSCTTY. With a sysop terminal, standard error goes there too and
        // the output file stays empty.
        if (terminal >= 0) {
            ::setsid();
            ::ioctl(terminal, TIOCSCTTY, 0);
            ::dup2(terminal, 0);
            ::dup2(terminal, 1);
            ::dup2(terminal, 2);
        } else if (transport_ == Transport::StdioTerminal) {
            ::setsid();
            ::ioctl(linePty_->slave(), TIOCSCTTY, 0);
            ::dup2(linePty_->slave(), 0);
            ::dup2(linePty_->slave(), 1);
            ::dup2(file, 2);
        } else {
            ::dup2(transport_ == Transport::Stdio ? doorEnd_ : nothing, 0);
            ::dup2(transport_ == Transport::Stdio ? doorEnd_ : file, 1);
            ::dup2(file, 2);
        }
        // The line is moved only after 0 to 2 are set up, so overwriting descriptor 3 can no
        // longer lose a file that was opened there.
        bool inherits = transport_ == Transport::Inherited || transport_ == Transport::InheritedTelnet;
        if (inherits) {
            ::dup2(doorEnd_, InheritedLineFd);
            ::fcntl(InheritedLineFd, F_SETFD, 0);   // dup2 onto itself keeps close-on-exec
        }
        // The door must hold no end of the test's own connections.
        int firstToClose = inherits ? InheritedLineFd + 1 : 3;
        for (int fd = firstToClose; fd < 1024; ++fd)
            ::close(fd);
        // The child's own failures show up as exit codes in waitExit: 125 for the directory, 126
        // for a lost parent and 127 for a failed execve.
        if (::chdir(directory.c_str()) != 0)
            ::_exit(125);
        // Runs in the child after its descriptors and directory are set, as the last step before
        // execve, so the rule against throwing and allocating holds for it as well.
        if (beforeExec_)
            beforeExec_();
        ::execve(wrapper_.empty() ? program.c_str() : wrapper_.front().c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    pid_ = child;
    // While the parent holds a copy of the door's end, the caller's end sees no end of stream when
    // the door closes its own. The copy is therefore kept only on request.
    if (doorEnd_ >= 0 && !keepDoorEnd_) {
        ::close(doorEnd_);
        doorEnd_ = -1;
    }
}

// Completes the connection in the way the transport needs and hands the descriptor to caller_.
// False means that the time ran out, the door exited first or accepting failed.
bool DoorUnderTest::awaitLine(int ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    switch (transport_) {
    case Transport::Pty:
    case Transport::StdioTerminal:
        // The door has the line once it is in raw mode.
        while (linePty_->modes().c_lflag & ICANON) {
            // waitExit(0) checks once without waiting, so a door that dies during start-up ends
            // the loop early.
            if (remainingMs(deadline) == 0 || waitExit(0))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        caller_.attach(linePty_->takeMaster());
        return true;
    case Transport::Tcp:
    case Transport::TelnetTcp:
    case Transport::Unix:
    case Transport::TelnetUnix: {
        pollfd entry{listener_, POLLIN, 0};
        // The door dials in on these transports, and the listener has been open since the
        // constructor, so its attempt can't come too early.
        if (::poll(&entry, 1, ms) <= 0)
            return false;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return false;
        caller_.attach(fd, transport_ == Transport::TelnetTcp || transport_ == Transport::TelnetUnix);
        return true;
    }
    case Transport::Listen:
        // The door needs time to open its port, so refused attempts are repeated every 10 ms, each
        // with a fresh socket.
        while (remainingMs(deadline) > 0 && !waitExit(0)) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address = loopback(port_);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                caller_.attach(fd);
                return true;
            }
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    // The line was already connected in the constructor, so there is nothing to wait for.
    case Transport::InheritedTelnet:
    case Transport::Inherited:
    case Transport::Stdio:
        return true;
    }
    return false;
}

// Repeats reading, testing and a short wait until done holds or the time is up. The condition is
// tested at least once, even with ms at 0, which waitExit(0) relies on for a plain check.
bool DoorUnderTest::waitUntil(const std::function<bool()>& done, int ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Reading comes first so that done sees the newest bytes, and it keeps the door from
        // blocking on a full line while the test waits.
        caller_.pump();
        sysop_.pump();
        if (done())
            return true;
        int left = remainingMs(deadline);
        if (left == 0)
            return false;
        // An end that has already seen its end of stream is left out, because poll would report it
        // at once each time and the loop would spin.
        std::vector<pollfd> fds;
        for (PeerEnd* end : {&caller_, &sysop_})
            if (end->isOpen() && !end->endSeen())
                fds.push_back(pollfd{end->fd(), POLLIN, 0});
        // Both waits are cut short, to 5 ms here and 20 ms for poll, because a condition such as
        // the child's exit need not come with any bytes.
        if (fds.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
        else
            ::poll(fds.data(), fds.size(), std::min(left, 20));
    }
}

bool DoorUnderTest::waitForCaller(std::string_view text, std::size_t from, int ms)
{
    // Searches the raw bytes, escape sequences included. Passing the earlier received size as from
    // skips text that had already arrived.
    return waitUntil([&] { return caller_.received().find(text, from) != std::string::npos; }, ms);
}

bool DoorUnderTest::waitForCallerText(std::string_view text, int ms)
{
    // The whole stream is stripped again on each test, so text is found even when colour changes
    // split it or an escape sequence arrived in two pieces.
    return waitUntil([&] { return PlainText(caller_.received()).find(text) != std::string::npos; }, ms);
}

// Returns once nothing has arrived for quietMs, or after maxMs at the latest. With 200 and 1000,
// bytes arriving at 0 and 150 ms make it return at about 350 ms; if nothing arrives, it returns
// after about 200 ms, since the quiet time counts from the call.
void DoorUnderTest::readUntilQuiet(int quietMs, int maxMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
    auto lastArrival = Clock::now();
    std::size_t seen = caller_.received().size();
    waitUntil(
        [&] {
            // The size is enough to notice an arrival.
            if (caller_.received().size() != seen) {
                seen = caller_.received().size();
                lastArrival = Clock::now();
            }
            return Clock::now() - lastArrival >= std::chrono::milliseconds(quietMs) || Clock::now() >= deadline;
        },
        maxMs);
}

// Gives the exit code, or nothing if the door is still running after ms or was never started. Both
// ends are read during the wait, so a door with much left to send can finish writing and exit.
std::optional<int> DoorUnderTest::waitExit(int ms)
{
    // A child can be reaped only once, so the stored code answers later calls.
    if (exitCode_)
        return exitCode_;
    if (pid_ < 0)
        return std::nullopt;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    waitUntil(
        [&] {
            int status = 0;
            // An ordinary exit gives its own code and a signal gives 128 plus its number, as in a
            // shell: SIGKILL, number 9, becomes 137.
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_.has_value();
        },
        remainingMs(deadline));
    // The door may have written its last bytes after waitUntil read and before waitpid saw the
    // exit, so both ends are read once more.
    if (exitCode_) {
        caller_.pump();
        sysop_.pump();
    }
    return exitCode_;
}

// Describes the first thing the door left wrong on the sysop's terminal, or returns an empty
// string. It judges only bytes already received, so call it after waitExit, which collects the
// last of them.
std::string DoorUnderTest::sysopTerminalProblem()
{
    constexpr std::string_view enter = "\x1b[?1049h", leave = "\x1b[?1049l", showCursor = "\x1b[?25h";
    if (!sysopPty_)
        return "the door had no sysop terminal";
    const std::string& terminal = sysop_.received();
    // The last occurrences count: entering, leaving and entering again is a problem, because the
    // last leave then lies before the last enter. A door that never entered the alternate screen
    // passes this check and the cursor check.
    std::size_t entered = terminal.rfind(enter);
    std::size_t left = terminal.rfind(leave);
    if (entered != std::string::npos && (left == std::string::npos || left < entered))
        return "the alternate screen was not left";
    if (entered != std::string::npos && terminal.find(showCursor, entered) == std::string::npos)
        return "the cursor was not shown again";
    if (!testing_support::SameTerminalModes(sysopPty_->modes(), sysopModesAtStart_))
        return "the terminal modes were not put back";
    return {};
}

// With a sysop terminal this is everything the terminal received, standard error included.
// Otherwise it is the output file, which on the two stdio transports holds standard error alone,
// as standard output is the caller's line there.
std::string DoorUnderTest::doorOutput()
{
    if (sysopPty_) {
        sysop_.pump();
        return sysop_.received();
    }
    return testing_support::ReadHostFile((install_.root() / OutputFileName).string());
}

void DoorUnderTest::killIfRunning()
{
    if (pid_ < 0 || exitCode_)
        return;
    ::kill(pid_, SIGKILL);
    // This wait blocks until the killed child is reaped, so no zombie remains. Storing the code
    // then makes a second call, such as the destructor's, return at once.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exitCode_ = 128 + SIGKILL;
}

} // namespace peers
