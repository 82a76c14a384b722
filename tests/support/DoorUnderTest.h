#pragma once
// The real door program against a caller played by the test: the door runs
// as a child process (build/kestriva) on a small installation in a temporary
// directory, with COM1 plugged into a pty or a loopback TCP connection whose
// other end the test holds. Every wait is bounded, and the child is killed
// and reaped whatever way a test ends.
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/DoorInstallation.h"
#include "tests/support/PeerEnd.h"
#include "tests/support/TestPty.h"

namespace peers {

// A door that lost its caller must be gone within this long.
constexpr int PromptExitMs = 5000;

// How COM1 reaches the caller.
enum class Transport {
    Pty,          // KESTRIVA_COM1=<pty path>; the test holds the master
    Tcp,          // KESTRIVA_COM1=tcp:127.0.0.1:P; the test listens
    Listen,       // KESTRIVA_COM1=listen:P; the door listens, the test dials in
    TelnetTcp,    // KESTRIVA_COM1=telnet+tcp:127.0.0.1:P
    Unix,         // KESTRIVA_COM1=unix:PATH; the test listens on a Unix-domain socket it makes
    TelnetUnix,   // KESTRIVA_COM1=telnet+unix:PATH
    Inherited,    // KESTRIVA_COM1=fd:3, one end of a socket pair the door inherits
    InheritedTelnet,   // KESTRIVA_COM1=telnet+fd:3, the accepted end of a loopback TCP
                       // connection the door inherits; the test's end speaks telnet
    Stdio,        // KESTRIVA_COM1=stdio, a socket pair on the door's standard input and output
    StdioTerminal,   // KESTRIVA_COM1=stdio, a pty as the door's controlling terminal, standard
                     // input and output (as a BBS hands a door its caller's terminal)
};
std::string TransportName(Transport transport);

// One run of the real door with a caller on COM1.
class DoorUnderTest {
public:
    explicit DoorUnderTest(Transport transport,
                           const testing_support::DoorSetup& setup = testing_support::StandardSetup());
    ~DoorUnderTest();   // kills and reaps the door if it still runs
    DoorUnderTest(const DoorUnderTest&) = delete;
    DoorUnderTest& operator=(const DoorUnderTest&) = delete;

    // Starts the door. With a sysop terminal its local screen is a pty of
    // its own (its controlling terminal); otherwise KESTRIVA_LOCAL=none and
    // its output goes to a file. Returns once the door holds the line (for
    // the pty: it put it in raw mode), false when it did not in time.
    bool start(bool sysopTerminal = false);
    // Starts the door without waiting for it to take the line (a door that
    // is to end before it opens one).
    void launch(bool sysopTerminal = false);
    // After launch: until the door holds the line (what start waits for).
    bool awaitLine(int ms);

    testing_support::DoorInstallation& installation() { return install_; }
    // Before start: the door's arguments (default: the installation's
    // directory), its working directory (default: the same) and a setting
    // of its environment (replacing one of the same name, RA included).
    void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    void setWorkingDirectory(std::string directory) { workingDirectory_ = std::move(directory); }
    // Before start: the door program to run (default: the build's kestriva).
    void setProgram(std::string path) { program_ = std::move(path); }
    void setEnvironment(std::string name, std::string value);
    // Before start: a step run in the child just before the program starts,
    // once its standard descriptors are set (signal dispositions, other
    // descriptors). The step may only make system calls.
    void beforeExec(std::function<void()> step) { beforeExec_ = std::move(step); }
    // Before start: a program the door runs under (a profiler, with its
    // arguments), which then runs the door with its own arguments.
    void runUnder(std::vector<std::string> wrapper) { wrapper_ = std::move(wrapper); }

    PeerEnd& caller() { return caller_; }
    PeerEnd& sysop() { return sysop_; }
    const testing_support::TestPty* sysopPty() const { return sysopPty_.get(); }
    // The caller's pty (Transport::Pty, StdioTerminal), null otherwise.
    const testing_support::TestPty* linePty() const { return linePty_.get(); }
    // The sysop's terminal modes as they were before the door started.
    const termios& sysopModesAtStart() const { return sysopModesAtStart_; }
    pid_t pid() const { return pid_; }
    // The door's end of an inherited line, kept by the test (keepDoorEnd).
    int doorEnd() const { return doorEnd_; }

    // Reads both ends until done() holds; false at the time limit.
    bool waitUntil(const std::function<bool()>& done, int ms = DefaultWaitMs);
    // Until text has come to the caller at or after from.
    bool waitForCaller(std::string_view text, std::size_t from = 0, int ms = DefaultWaitMs);
    // Until text shows in what came to the caller, escape sequences left
    // out (a list row is coloured character by character).
    bool waitForCallerText(std::string_view text, int ms = DefaultWaitMs);
    // Reads until nothing has come to the caller for quietMs (at most maxMs).
    void readUntilQuiet(int quietMs, int maxMs = DefaultWaitMs);

    // The exit code once the door has ended, reading both ends meanwhile;
    // nullopt when it still runs after ms.
    std::optional<int> waitExit(int ms = DefaultWaitMs);
    // What the door printed on its standard output and error (or, with a
    // sysop terminal, on that terminal).
    std::string doorOutput();

    // Empty when the door, started with a sysop terminal, gave that
    // terminal back: the alternate screen left, the cursor shown, the modes
    // as they were; otherwise what is wrong.
    std::string sysopTerminalProblem();

private:
    void spawn(const std::vector<std::pair<std::string, std::string>>& environment);
    void killIfRunning();

    Transport transport_;
    bool comFromDropFile_ = false;
    bool keepDoorEnd_ = false;
    std::vector<std::string> arguments_;
    std::string workingDirectory_;
    std::string program_;
    std::vector<std::pair<std::string, std::string>> extraEnvironment_;
    testing_support::DoorInstallation install_;
    std::unique_ptr<testing_support::TestPty> linePty_;
    std::unique_ptr<testing_support::TestPty> sysopPty_;
    termios sysopModesAtStart_{};
    int listener_ = -1;
    uint16_t port_ = 0;
    std::string socketPath_;   // Unix, TelnetUnix: where the test listens
    int doorEnd_ = -1;   // Inherited, Stdio: the door's end of the socket pair
    PeerEnd caller_;
    PeerEnd sysop_;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::function<void()> beforeExec_;
    std::vector<std::string> wrapper_;
};

} // namespace peers
