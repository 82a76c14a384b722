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

namespace peers {

constexpr int DefaultWaitMs = 10000;
// A door that lost its caller must be gone within this long.
constexpr int PromptExitMs = 5000;

// One end of a connection the test reads and types on: the caller's modem
// (a pty master or a socket) or the sysop's terminal.
class PeerEnd {
public:
    PeerEnd() = default;
    explicit PeerEnd(int fd, bool telnet = false);
    ~PeerEnd();
    PeerEnd(const PeerEnd&) = delete;
    PeerEnd& operator=(const PeerEnd&) = delete;

    void attach(int fd, bool telnet = false);
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // Takes what has arrived, without waiting. True when bytes came.
    bool pump();
    // Everything received so far; on a telnet line without the commands.
    const std::string& received() const { return data_; }
    // On a telnet line: the commands received (IAC and what follows).
    const std::vector<std::string>& telnetCommands() const { return commands_; }
    // The other side closed (end of file, or EIO on a pty master).
    bool endSeen() const { return endSeen_; }

    // Bytes as they go on the wire (a telnet peer writes its own commands).
    void type(std::string_view bytes);
    // Drops the connection: the caller hangs up.
    void hangUp();

private:
    void takeTelnet(const char* bytes, std::size_t count);

    int fd_ = -1;
    bool telnet_ = false;
    bool endSeen_ = false;
    std::string data_;
    std::vector<std::string> commands_;
    std::string pendingCommand_;
};

// How COM1 reaches the caller.
enum class Transport {
    Pty,          // KESTRIVA_COM1=<pty path>; the test holds the master
    Tcp,          // KESTRIVA_COM1=tcp:127.0.0.1:P; the test listens
    Listen,       // KESTRIVA_COM1=listen:P; the door listens, the test dials in
    TelnetTcp,    // KESTRIVA_COM1=telnet+tcp:127.0.0.1:P
    Inherited,    // KESTRIVA_COM1=fd:3, one end of a socket pair the door inherits
    Stdio,        // KESTRIVA_COM1=stdio, a socket pair on the door's standard input and output
    StdioTerminal,   // KESTRIVA_COM1=stdio, a pty as the door's controlling terminal, standard
                     // input and output (as a BBS hands a door its caller's terminal)
};
std::string TransportName(Transport transport);

// A pty: master for the test, the slave's path for the door. The test keeps
// a slave descriptor of its own so that its master never reads EIO before
// the door opens the line, and so that it can look at the line's modes.
class TestPty {
public:
    TestPty(int columns = 80, int rows = 25);
    ~TestPty();
    TestPty(const TestPty&) = delete;
    TestPty& operator=(const TestPty&) = delete;

    int takeMaster();   // the caller's end from now on owns it
    int slave() const { return slave_; }
    const std::string& path() const { return path_; }
    termios modes() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// The installation every peer test starts from: a DOOR.SYS session on COM1
// for "Remote Tester" with 30 minutes, three callers on two pages, prompt
// "MORE", return text "BYE", small delays.
constexpr const char* StandardDoorSys = testing_support::RemoteCallerDoorSys;

struct PeerSetup {
    kestriva::ConfigRecord config;
    std::string screen;             // the sysop's ANSI screen, SCREEN.ANS
    std::string controlFile = "BBSTYPE DOORSYS\r\nSTATUS ON\r\n";
    std::string doorSys = StandardDoorSys;
    std::vector<testing_support::CallerEntry> callers;
    std::vector<std::string> switches;   // after the door directory on the command line
    std::vector<std::pair<std::string, std::string>> environment;   // beyond the harness's own
};
PeerSetup StandardSetup();

// Where in a session the caller can go away, in the order a session meets them.
enum class Phase { StartUp, RipWait, FileDisplay, List, Prompt, Chat };
const char* PhaseName(Phase phase);
// Writes the setup's files into an installation.
void InstallSetup(const PeerSetup& setup, testing_support::DoorInstallation& install);

// Marks in the caller's stream.
constexpr std::string_view RipQuery = "\x1b[!";
constexpr std::string_view ScreenTitle = "LAST CALLERS";
constexpr std::string_view Prompt = "MORE";
constexpr std::string_view ChatBanner = " The SYSOP wants to chat with you.       [ESC] to exit.";
constexpr std::string_view CarrierDropped = "Carrier Dropped, returning to BBS.";

// A screen of about size bytes: the title, numbered coloured lines, and
// ScreenEnd as its last line.
std::string LargeScreen(std::size_t size);
constexpr std::string_view ScreenEnd = "END OF THE SYSOP'S SCREEN";

// The door's text with its escape sequences taken out.
std::string PlainText(std::string_view ansi);

// Bytes shown for a failure message: ESC as \e, other controls as \xNN.
std::string Printable(std::string_view bytes, std::size_t limit = 4000);

// Empty when every fragment occurs in stream in this order; else which one
// is missing and where the search was.
std::string MissingInOrder(std::string_view stream, const std::vector<std::string>& fragments);

// The terminal modes a door must give back: flags and the keys that matter.
bool SameTerminalModes(const termios& a, const termios& b);

// One run of the real door with a caller on COM1.
class DoorUnderTest {
public:
    explicit DoorUnderTest(Transport transport, PeerSetup setup = StandardSetup());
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

    testing_support::DoorInstallation& installation() { return install_; }

    PeerEnd& caller() { return caller_; }
    PeerEnd& sysop() { return sysop_; }
    const TestPty* sysopPty() const { return sysopPty_.get(); }
    // The caller's pty (Transport::Pty, StdioTerminal), null otherwise.
    const TestPty* linePty() const { return linePty_.get(); }
    // The sysop's terminal modes as they were before the door started.
    const termios& sysopModesAtStart() const { return sysopModesAtStart_; }
    pid_t pid() const { return pid_; }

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
    bool awaitLine(int ms);
    void spawn(const std::vector<std::pair<std::string, std::string>>& environment);
    void killIfRunning();

    Transport transport_;
    std::vector<std::string> switches_;
    std::vector<std::pair<std::string, std::string>> extraEnvironment_;
    testing_support::DoorInstallation install_;
    std::unique_ptr<TestPty> linePty_;
    std::unique_ptr<TestPty> sysopPty_;
    termios sysopModesAtStart_{};
    int listener_ = -1;
    uint16_t port_ = 0;
    int doorEnd_ = -1;   // Inherited, Stdio: the door's end of the socket pair
    PeerEnd caller_;
    PeerEnd sysop_;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

} // namespace peers
