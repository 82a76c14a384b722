/*
 * Runs the real door as a child process and plays its caller and sysop, with helpers for
 * terminals, sample setups and checks on the received stream. The constructor prepares the line
 * for the chosen transport, launch forks the child with the matching KESTRIVA_COM1, and awaitLine
 * makes sure the line is connected to caller_. After that waitUntil reads both ends, and the other
 * waits, waitExit included, are built on it. pid_ and exitCode_ record the child, which is reaped
 * once, by waitExit or by killIfRunning.
 */
#include "tests/support/PeerHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace peers {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254;
// The first descriptor after the three standard ones; launch names it to the door as fd:3.
constexpr int InheritedLineFd = 3;
constexpr const char* OutputFileName = "door-output.txt";

// Line 1 port, 5 speed, 10 name, 19 minutes left, 20 graphics.

int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Held at zero, because poll takes a negative timeout as no limit at all.
    return left > 0 ? static_cast<int>(left) : 0;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds to port 0, which makes the system pick a free one, and learns from getsockname which it
// was. The caller owns the returned descriptor.
int listenOnLoopback(uint16_t& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on the loopback");
    port = ntohs(address.sin_port);
    return fd;
}

// Lets the system choose a port, then closes the listener so that the door itself can bind to that
// port.
uint16_t freeLoopbackPort()
{
    uint16_t port = 0;
    ::close(listenOnLoopback(port));
    return port;
}

} // namespace

// --- PeerEnd ---------------------------------------------------------------

PeerEnd::PeerEnd(int fd, bool telnet) { attach(fd, telnet); }

PeerEnd::~PeerEnd() { hangUp(); }

// Closes a descriptor held before and takes ownership of the new one. Received data and commands
// carry over.
void PeerEnd::attach(int fd, bool telnet)
{
    hangUp();
    fd_ = fd;
    telnet_ = telnet;
    endSeen_ = false;
    setNonBlocking(fd_);
}

// Reads until the descriptor has nothing more, so one call takes all that has arrived. It can
// return true and meet the end of the stream in the same call; endSeen tells that separately.
bool PeerEnd::pump()
{
    if (fd_ < 0 || endSeen_)
        return false;
    bool came = false;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            came = true;
            if (telnet_)
                takeTelnet(buffer, static_cast<std::size_t>(got));
            else
                data_.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        // A signal broke off the read before any byte came, which says nothing about the line.
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            endSeen_ = true;   // end of file, or EIO: the door closed its side
        return came;
    }
}

// Sorts the bytes one at a time into data and commands. From 65 255 251 1 66, data_ gets the two
// bytes 65 and 66, and commands_ gets 255 251 1 as one entry.
void PeerEnd::takeTelnet(const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (pendingCommand_.empty()) {
            if (byte == IAC)
                pendingCommand_.push_back(static_cast<char>(byte));
            else
                data_.push_back(static_cast<char>(byte));
            continue;
        }
        pendingCommand_.push_back(static_cast<char>(byte));
        auto verb = static_cast<unsigned char>(pendingCommand_[1]);
        std::size_t size = pendingCommand_.size();
        bool complete = false;
        if (verb == IAC) {
            data_.push_back(static_cast<char>(IAC));
            pendingCommand_.clear();
            continue;
        }
        // WILL to DONT are followed by one option byte, a subnegotiation by any number of bytes up
        // to IAC SE, and other commands end with the verb itself, at size 2.
        if (verb >= WILL && verb <= DONT)
            complete = size == 3;
        else if (verb == SB)
            complete = size >= 5 && static_cast<unsigned char>(pendingCommand_[size - 2]) == IAC &&
                       byte == SE;
        else
            complete = true;
        if (complete) {
            commands_.push_back(pendingCommand_);
            pendingCommand_.clear();
        }
    }
}

// Writes the bytes in as many pieces as the descriptor takes. At the deadline or on a hard error
// it stops without a report, so a test learns of it only from the missing effect.
void PeerEnd::type(std::string_view bytes)
{
    std::size_t done = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(DefaultWaitMs);
    while (fd_ >= 0 && done < bytes.size() && Clock::now() < deadline) {
        ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            break;
        pollfd entry{fd_, POLLOUT, 0};
        ::poll(&entry, 1, 10);
    }
}

void PeerEnd::hangUp()
{
    if (fd_ < 0)
        return;
    // Takes in what the other side sent before the close, since it cannot be read afterwards;
    // received() stays usable.
    pump();
    ::close(fd_);
    fd_ = -1;
}

std::string TransportName(Transport transport)
{
    switch (transport) {
    case Transport::Pty: return "Pty";
    case Transport::Tcp: return "Tcp";
    case Transport::Listen: return "Listen";
    case Transport::TelnetTcp: return "TelnetTcp";
    case Transport::Inherited: return "Inherited";
    case Transport::Stdio: return "Stdio";
    case Transport::StdioTerminal: return "StdioTerminal";
    }
    return "?";
}

// --- TestPty ---------------------------------------------------------------

TestPty::TestPty(int columns, int rows)
{
    // winsize names the rows first, the constructor the columns.
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // The path lets the child open the slave side itself, as the Pty transport has it do.
    path_ = ::ttyname(slave_);
}

TestPty::~TestPty()
{
    if (master_ >= 0)
        ::close(master_);
    ::close(slave_);
}

// Hands the master to the caller, who must close it; the -1 keeps the destructor from closing it a
// second time.
int TestPty::takeMaster()
{
    int fd = master_;
    master_ = -1;
    return fd;
}

// Asks through the slave side, which this object keeps open, so the modes can be read while the
// door runs and after it has ended.
termios TestPty::modes() const
{
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes;
}

// --- the installation and the stream -----------------------------------------

void InstallSetup(const PeerSetup& setup, testing_support::DoorInstallation& install)
{
    install.writeConfig(setup.config);
    install.writeControlFile(setup.controlFile);
    install.writeFile("DOOR.SYS", setup.doorSys);
    install.writeScreen(setup.screen);
    install.writeCallers(setup.callers);
}

const char* PhaseName(Phase phase)
{
    switch (phase) {
    case Phase::StartUp: return "StartUp";
    case Phase::RipWait: return "RipWait";
    case Phase::FileDisplay: return "FileDisplay";
    case Phase::List: return "List";
    case Phase::Prompt: return "Prompt";
    case Phase::Chat: return "Chat";
    }
    return "?";
}

PeerSetup StandardSetup()
{
    PeerSetup setup;
    setup.config = testing_support::PlainConfig();
    setup.config.LastRow = 4;
    setup.config.PromptDelay = 20;
    // The final \x1a is the DOS end-of-file character.
    setup.screen = "\x1b[2J\x1b[1;1H\x1b[1;33mLAST CALLERS\x1b[0m\x1a";
    // Besides a plain entry there is one with an empty third field and a zero after it, and one
    // whose name carries a clear-screen sequence.
    setup.callers = {
        {"Alice Example", "Ally", "Springfield", 14400, 12, "10:01", "10:31", 0},
        {"Bob Local", "Bobby", "", 0, 1, "11:00", "11:05", 0},
        {"Evil\x1b[2J", "Evil", "Nowhere", 2400, 3, "12:00", "12:30", 0},
    };
    return setup;
}

std::string LargeScreen(std::size_t size)
{
    std::string screen = "\x1b[2J\x1b[1;1H\x1b[1;33mLAST CALLERS\x1b[0m\r\n";
    for (int line = 1; screen.size() < size; ++line) {
        std::string text = "\x1b[0;3" + std::to_string(line % 7 + 1) + "m" + std::to_string(line) + " ";
        // Four bytes are added at a time, so a line ends at 78 to 81 bytes. Seven of them are the
        // colour sequence, which leaves at most 74 to show and keeps the line within an 80-column
        // row.
        while (text.size() < 78)
            text += "\xb0\xb1\xb2 ";
        screen += text + "\r\n";
    }
    return screen + std::string(ScreenEnd) + "\x1b[0m\x1a";
}

// Leaves out ESC [ sequences up to and including their final byte, and an ESC on its own:
// "\x1b[1;33mHi" gives "Hi". A sequence cut off at the end of the text is dropped whole.
std::string PlainText(std::string_view ansi)
{
    std::string plain;
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        if (ansi[i] != '\x1b') {
            plain.push_back(ansi[i]);
            continue;
        }
        if (i + 1 < ansi.size() && ansi[i + 1] == '[') {
            i += 2;
            // Digits and semicolons lie below 0x40, so the loop stops on the final letter, and the
            // outer loop's ++i steps past it.
            while (i < ansi.size() && !(ansi[i] >= 0x40 && ansi[i] <= 0x7e))
                ++i;
        }
    }
    return plain;
}

std::string Printable(std::string_view bytes, std::size_t limit)
{
    std::string shown;
    for (char c : bytes.substr(0, limit)) {
        // Where char is signed, 0xb0 would be negative and print with leading FFs; as unsigned
        // char it gives \xB0.
        auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1b) {
            shown += "\\e";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            shown += code;
        } else {
            shown.push_back(c);
        }
    }
    if (bytes.size() > limit)
        shown += "... (" + std::to_string(bytes.size() - limit) + " bytes more)";
    return shown;
}

// Starts each search behind the previous match, so order counts and matches cannot overlap: in
// "abcab" the fragments "ab" and "ab" are found at 0 and 3. An empty result means that none is
// missing.
std::string MissingInOrder(std::string_view stream, const std::vector<std::string>& fragments)
{
    std::size_t at = 0;
    for (const std::string& fragment : fragments) {
        std::size_t found = stream.find(fragment, at);
        if (found == std::string_view::npos) {
            std::ostringstream report;
            report << "\"" << PlainText(fragment) << "\" (" << fragment.size() << " bytes) not found after byte " << at
                   << " of " << stream.size();
            return report.str();
        }
        at = found + fragment.size();
    }
    return {};
}

// Compares the four flag words and four control characters by name. Line speeds and the other
// control characters are left out, so a difference there does not count.
bool SameTerminalModes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR] &&
           a.c_cc[VEOF] == b.c_cc[VEOF];
}

// --- DoorUnderTest -----------------------------------------------------------

DoorUnderTest::DoorUnderTest(Transport transport, PeerSetup setup)
    : transport_(transport), switches_(setup.switches), extraEnvironment_(setup.environment)
{
    InstallSetup(setup, install_);
    switch (transport_) {
    case Transport::Pty:
    case Transport::StdioTerminal:
        linePty_ = std::make_unique<TestPty>();
        break;
    case Transport::Tcp:
    case Transport::TelnetTcp:
        // Listens before the door is started, so its attempt to connect cannot come too early.
        listener_ = listenOnLoopback(port_);
        break;
    case Transport::Listen:
        // Only the number is settled here: the door opens the listener and awaitLine dials in.
        port_ = freeLoopbackPort();
        break;
    case Transport::Inherited:
    case Transport::Stdio: {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("socketpair failed");
        // The test's end is ready from now on. The door's end waits in doorEnd_ until spawn has
        // passed it to the child.
        caller_.attach(ends[0]);
        doorEnd_ = ends[1];
        break;
    }
    }
}

DoorUnderTest::~DoorUnderTest()
{
    // Runs before the members are destroyed, so the child is gone by the time install_ and the
    // terminals go.
    killIfRunning();
    if (listener_ >= 0)
        ::close(listener_);
    if (doorEnd_ >= 0)
        ::close(doorEnd_);
}

bool DoorUnderTest::start(bool sysopTerminal)
{
    launch(sysopTerminal);
    return awaitLine(DefaultWaitMs);
}

void DoorUnderTest::launch(bool sysopTerminal)
{
    std::string port = std::to_string(port_);
    std::string setting;
    switch (transport_) {
    case Transport::Pty: setting = linePty_->path(); break;
    case Transport::Tcp: setting = "tcp:127.0.0.1:" + port; break;
    case Transport::Listen: setting = "listen:" + port; break;
    case Transport::TelnetTcp: setting = "telnet+tcp:127.0.0.1:" + port; break;
    case Transport::Inherited: setting = "fd:" + std::to_string(InheritedLineFd); break;
    case Transport::Stdio:
    case Transport::StdioTerminal: setting = "stdio"; break;
    }
    std::vector<std::pair<std::string, std::string>> environment{
        {"PATH", "/usr/bin:/bin"},
        {"TERM", "xterm"},
        {"RA", (install_.root() / "RA").string()},
        {"KESTRIVA_COM1", setting},
    };
    environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    if (sysopTerminal) {
        sysopPty_ = std::make_unique<TestPty>(100, 30);
        // Read before the fork, so these are the modes the door has not touched yet;
        // sysopTerminalProblem compares with them.
        sysopModesAtStart_ = sysopPty_->modes();
    } else if (transport_ != Transport::StdioTerminal) {
        environment.emplace_back("KESTRIVA_LOCAL", "none");
    }
    spawn(environment);
    // From here on sysop_ owns the master, while sysopPty_ keeps the slave for reading the modes.
    if (sysopPty_)
        sysop_.attach(sysopPty_->takeMaster());
}

// Builds the strings and pointer arrays before the fork, so that the child has little more than
// system calls to make between fork and execve.
void DoorUnderTest::spawn(const std::vector<std::pair<std::string, std::string>>& environment)
{
    std::string program = std::string(KESTRIVA_BUILD_DIR) + "/kestriva";
    std::string directory = install_.root().string();
    std::string output = (install_.root() / OutputFileName).string();
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    // execve wants arrays of pointers ended by a null. These point into the strings of variables,
    // which must not be changed or moved after this.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments{"kestriva", install_.dosRoot()};
    arguments.insert(arguments.end(), switches_.begin(), switches_.end());
    std::vector<char*> argv;
    for (std::string& each : arguments)
        argv.push_back(each.data());
    argv.push_back(nullptr);
    pid_t parent = ::getpid();

    pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // Nothing here may throw or allocate much: only system calls.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before prctl took effect, no signal would ever come. getppid then
        // gives another process, and the child leaves by itself.
        if (::getppid() != parent)
            ::_exit(126);
        int terminal = sysopPty_ ? sysopPty_->slave() : -1;
        int nothing = ::open("/dev/null", O_RDWR);
        int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Only a session leader without a terminal can take one with TIOCSCTTY, so setsid comes
        // first in both terminal cases. A sysop terminal wins over the caller's pty for the
        // standard descriptors.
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
        // Comes after the standard descriptors are set, because nothing or file may itself be
        // descriptor 3 and would be replaced here.
        if (transport_ == Transport::Inherited) {
            ::dup2(doorEnd_, InheritedLineFd);
            ::fcntl(InheritedLineFd, F_SETFD, 0);   // dup2 onto itself keeps close-on-exec
        }
        // The door must hold no end of the test's own connections.
        int firstToClose = transport_ == Transport::Inherited ? InheritedLineFd + 1 : 3;
        // This also closes the originals of the descriptors duplicated above; the duplicates on 0
        // to 2, and on 3 for an inherited line, stay open.
        for (int fd = firstToClose; fd < 1024; ++fd)
            ::close(fd);
        // Exit code 125 marks a failed change of directory and 127 a failed execve; waitExit
        // returns them just like a code of the door's own.
        if (::chdir(directory.c_str()) != 0)
            ::_exit(125);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    pid_ = child;
    // A copy left open in the parent would keep the socket pair alive, and caller_ would see no
    // end of file when the door exits.
    if (doorEnd_ >= 0) {
        ::close(doorEnd_);
        doorEnd_ = -1;
    }
}

// What shows that the line is taken depends on the transport: raw mode on a pty, a connection from
// the door on TCP, an accepted one on Listen. A socket pair is connected from the start and needs
// no wait.
bool DoorUnderTest::awaitLine(int ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    switch (transport_) {
    case Transport::Pty:
    case Transport::StdioTerminal:
        // The door has the line once it is in raw mode.
        while (linePty_->modes().c_lflag & ICANON) {
            // waitExit(0) looks once, without waiting, whether the door has already ended, so an
            // early exit does not cost the whole time limit.
            if (remainingMs(deadline) == 0 || waitExit(0))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // What the door sent before this point waits in the pty until caller_ is pumped.
        caller_.attach(linePty_->takeMaster());
        return true;
    case Transport::Tcp:
    case Transport::TelnetTcp: {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, ms) <= 0)
            return false;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return false;
        caller_.attach(fd, transport_ == Transport::TelnetTcp);
        return true;
    }
    case Transport::Listen:
        while (remainingMs(deadline) > 0 && !waitExit(0)) {
            // Each attempt gets a new socket, since the state of a socket after a failed connect
            // is unspecified.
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
    case Transport::Inherited:
    case Transport::Stdio:
        return true;
    }
    return false;
}

// Pumps first, then asks done(), then looks at the clock. So done() sees the newest bytes and is
// asked at least once even with ms 0, which waitExit(0) relies on.
bool DoorUnderTest::waitUntil(const std::function<bool()>& done, int ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        caller_.pump();
        sysop_.pump();
        if (done())
            return true;
        int left = remainingMs(deadline);
        if (left == 0)
            return false;
        std::vector<pollfd> fds;
        // An end that has closed would make poll return at once every time and turn the wait into
        // a busy loop.
        for (PeerEnd* end : {&caller_, &sysop_})
            if (end->isOpen() && !end->endSeen())
                fds.push_back(pollfd{end->fd(), POLLIN, 0});
        // Without an open end, done() can still come true, as when the child exits, so it is asked
        // again after at most 5 ms. The 20 ms limit on poll serves the same purpose.
        if (fds.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
        else
            ::poll(fds.data(), fds.size(), std::min(left, 20));
    }
}

bool DoorUnderTest::waitForCaller(std::string_view text, std::size_t from, int ms)
{
    // Searches everything from that offset again each round, so a text split between two reads is
    // found too.
    return waitUntil([&] { return caller_.received().find(text, from) != std::string::npos; }, ms);
}

bool DoorUnderTest::waitForCallerText(std::string_view text, int ms)
{
    return waitUntil([&] { return PlainText(caller_.received()).find(text) != std::string::npos; }, ms);
}

// The quiet time counts from the last arrival, or from the call when nothing comes. With quietMs
// 200 and bytes at 50 and 120 ms it returns at about 320 ms. Bytes on the sysop's end do not
// extend it.
void DoorUnderTest::readUntilQuiet(int quietMs, int maxMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
    auto lastArrival = Clock::now();
    std::size_t seen = caller_.received().size();
    waitUntil(
        [&] {
            if (caller_.received().size() != seen) {
                seen = caller_.received().size();
                lastArrival = Clock::now();
            }
            return Clock::now() - lastArrival >= std::chrono::milliseconds(quietMs) || Clock::now() >= deadline;
        },
        maxMs);
}

std::optional<int> DoorUnderTest::waitExit(int ms)
{
    // A reaped child cannot be waited for again, so the first result is kept and given to later
    // calls.
    if (exitCode_)
        return exitCode_;
    if (pid_ < 0)
        return std::nullopt;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Reading both ends meanwhile keeps a door that blocks on a full pty or socket able to go on
    // to its exit.
    waitUntil(
        [&] {
            int status = 0;
            // A door ended by a signal gives 128 plus the signal's number, 137 for SIGKILL, as
            // shells report it.
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_.has_value();
        },
        remainingMs(deadline));
    if (exitCode_) {
        // The door's last bytes may still lie in the pty or socket, having come after the last
        // read.
        caller_.pump();
        sysop_.pump();
    }
    return exitCode_;
}

std::string DoorUnderTest::sysopTerminalProblem()
{
    constexpr std::string_view enter = "\x1b[?1049h", leave = "\x1b[?1049l", showCursor = "\x1b[?25h";
    if (!sysopPty_)
        return "the door had no sysop terminal";
    const std::string& terminal = sysop_.received();
    // The last of each sequence decides, so a door that switched screens several times is judged
    // by its final state. With enter at 100 and 950 and leave at 900, 900 < 950 means that the
    // alternate screen is still on.
    std::size_t entered = terminal.rfind(enter);
    std::size_t left = terminal.rfind(leave);
    if (entered != std::string::npos && (left == std::string::npos || left < entered))
        return "the alternate screen was not left";
    if (entered != std::string::npos && terminal.find(showCursor, entered) == std::string::npos)
        return "the cursor was not shown again";
    if (!SameTerminalModes(sysopPty_->modes(), sysopModesAtStart_))
        return "the terminal modes were not put back";
    return {};
}

std::string DoorUnderTest::doorOutput()
{
    // With a sysop terminal the standard output and error go there and not to the file.
    if (sysopPty_) {
        sysop_.pump();
        return sysop_.received();
    }
    std::ifstream in(install_.root() / OutputFileName, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void DoorUnderTest::killIfRunning()
{
    // A reaped child's pid may already belong to another process, so it must not be signalled.
    if (pid_ < 0 || exitCode_)
        return;
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait has no time limit; it also keeps the child
    // from staying behind as a zombie.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exitCode_ = 128 + SIGKILL;
}

} // namespace peers
