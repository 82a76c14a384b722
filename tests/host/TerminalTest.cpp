/*
 * Runs host::Terminal against a pseudo-terminal and checks that whatever it changes is undone:
 * modes, alternate screen, cursor and keys typed ahead. A test records the pty's modes, opens the
 * terminal on the slave side, draws or polls keys, gives the terminal back and then compares
 * modes, waiting input and the bytes written. The later tests do the same with a forked child that
 * is ended by a signal, an abort, a fault or exit, because there the way back does not run through
 * ordinary code.
 */
#include "host/Terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/Cp437.h"
#include "host/ScreenRenderer.h"
#include "tests/host/PtyHarness.h"
#include "tests/host/PyteScreen.h"

namespace {

using host::ColorDepth;
using host::HostKey;
using host::Terminal;
using host_test::Pty;
using host_test::SameMode;

// The tests look for these exact bytes in the output. Private mode 1049 switches to the alternate
// screen and back, and mode 25 makes the cursor visible.
constexpr std::string_view EnterAlternateScreen = "\x1b[?1049h";
constexpr std::string_view LeaveAlternateScreen = "\x1b[?1049l";
constexpr std::string_view ShowCursor = "\x1b[?25h";

// Puts known cells where the tests look for them. "Last callers " takes 13 cells, so byte 0x01
// lands in column 14, 0xB0 in column 15 and the first 0x82 in column 20. Attribute 0x1E is yellow
// on blue; cells past the text are blanks in 0x07.
host::ScreenImage SampleImage()
{
    host::ScreenImage image;
    image.palette = host::StandardPalette();
    const std::string_view text = "Last callers \x01\xb0\xb1\xb2\xdb \x82t\x82";
    for (std::size_t i = 0; i < image.cells.size(); ++i)
        image.cells[i] = host::ScreenCell{static_cast<uint8_t>(i < text.size() ? text[i] : ' '),
                                          static_cast<uint8_t>(i < text.size() ? 0x1E : 0x07)};
    // Index 24 * 80 + 5 is row 25, column 6 counted from 1, the bottom row of the picture. The top
    // bit of 0x8C asks for blinking.
    image.cells[24 * 80 + 5] = host::ScreenCell{'!', 0x8C};
    image.cursorColumn = 20;
    image.cursorRow = 3;
    return image;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    // The length test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

TEST(Terminal, DrawsOnTheAlternateScreenAndGivesTheTerminalBackExactly)
{
    Pty pty(80, 30);
    pty.startReading();
    const termios before = pty.modes();
    {
        Terminal terminal(pty.slave(), pty.slave(), ColorDepth::Sixteen, "xterm");
        ASSERT_EQ(terminal.open(), "");
        EXPECT_TRUE(terminal.isOpen());
        const termios raw = pty.modes();
        // Without ICANON and ECHO keys arrive at once and unechoed, and without ISIG Ctrl-C is a
        // byte rather than a signal. Clearing ICRNL keeps Enter as 13.
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_EQ(terminal.inputDescriptor(), pty.slave());

        const host::ScreenImage image = SampleImage();
        terminal.draw(image);
        terminal.draw(image);   // nothing changed: nothing written
        terminal.restore();
        // A second restore must change nothing. The output checks below would catch it, since the
        // leaving sequence may occur just once, at the very end.
        terminal.restore();
        EXPECT_FALSE(terminal.isOpen());
        EXPECT_TRUE(SameMode(pty.modes(), before));
    }
    // Compared again after the block because the destructor has run by now, on a terminal already
    // restored.
    EXPECT_TRUE(SameMode(pty.modes(), before));
    int waiting = -1;
    ASSERT_EQ(ioctl(pty.slave(), FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0) << "keys typed ahead were left for the shell";
    const std::string output = pty.finish();

    // A new renderer has no earlier frame to compare with, so it yields the full first drawing,
    // which must appear in the output unchanged and a single time.
    const std::string drawn = host::ScreenRenderer(ColorDepth::Sixteen).render(SampleImage());
    const std::size_t enter = output.find(EnterAlternateScreen);
    const std::size_t draw = output.find(drawn);
    ASSERT_EQ(enter, 0u);
    ASSERT_NE(draw, std::string::npos);
    EXPECT_EQ(output.find(drawn, draw + 1), std::string::npos) << "the unchanged image was drawn twice";
    EXPECT_TRUE(EndsWith(output, std::string(ShowCursor) + std::string(LeaveAlternateScreen)));
    EXPECT_EQ(output.find(LeaveAlternateScreen), output.size() - LeaveAlternateScreen.size());
    EXPECT_NE(output.substr(draw + drawn.size()).find("\x1b[0m"), std::string::npos) << "attributes not reset";

    // The emulator gets the whole output, the leaving sequence included, and is still expected to
    // show the picture. That works as long as it does not swap screens on mode 1049.
    host_test::PyteScreen screen = host_test::PlayThroughPyte({output}, 80, 30);
    EXPECT_EQ(screen.at(1, 1).glyph, U'L');
    EXPECT_EQ(screen.at(14, 1).glyph, U'\u263A');
    EXPECT_EQ(screen.at(15, 1).glyph, U'\u2591');
    EXPECT_EQ(screen.at(20, 1).glyph, U'\u00E9');
    // The cell attribute counts colours in PC order and the emulator in ANSI order, with the red
    // and blue bits exchanged: 0x1E has foreground 14, which becomes 11, and background 1, which
    // becomes 4.
    EXPECT_EQ(screen.at(1, 1).foreground, "c11");
    EXPECT_EQ(screen.at(1, 1).background, "c4");
    EXPECT_EQ(screen.at(6, 25).glyph, U'!');
    EXPECT_TRUE(screen.at(6, 25).blink);
    EXPECT_TRUE(screen.cursorVisible);
}

TEST(Terminal, TooSmallATerminalIsRefusedAndLeftUntouched)
{
    struct Case {
        int columns, rows;
        const char* message;
    };
    // The first size fails in both directions, the second by one row and the third by one column,
    // so neither limit can hide behind the other.
    const Case cases[] = {
        {70, 20, "The local screen needs a terminal of at least 80x25; this one is 70x20."},
        {100, 24, "The local screen needs a terminal of at least 80x25; this one is 100x24."},
        {79, 40, "The local screen needs a terminal of at least 80x25; this one is 79x40."},
    };
    for (const Case& c : cases) {
        Pty pty(c.columns, c.rows);
        pty.startReading();
        const termios before = pty.modes();
        {
            Terminal terminal(pty.slave(), pty.slave(), ColorDepth::Sixteen, "xterm");
            EXPECT_EQ(terminal.open(), c.message);
            EXPECT_FALSE(terminal.isOpen());
            // After a refused open, draw and restore must write nothing; the empty output below
            // depends on it.
            terminal.draw(SampleImage());
            terminal.restore();
        }
        EXPECT_TRUE(SameMode(pty.modes(), before));
        EXPECT_EQ(pty.finish(), "");
    }
}

TEST(Terminal, NotATerminalIsRefused)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    Terminal terminal(pipeEnds[0], pipeEnds[1], ColorDepth::Sixteen, "xterm");
    EXPECT_NE(terminal.open(), "");
    EXPECT_FALSE(terminal.isOpen());
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// Polls as the machine does until count keys have come, or a long limit.
std::vector<HostKey> PollFor(Terminal& terminal, std::size_t count)
{
    std::vector<HostKey> keys;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Returns fewer keys if the limit passes, and possibly more than count if one poll delivers
    // several. Callers compare the whole vector, so a missing key and a surplus one both fail.
    while (keys.size() < count && std::chrono::steady_clock::now() < limit) {
        terminal.pollKeys([&](HostKey key) { keys.push_back(key); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return keys;
}

// An 80 by 25 pty whose output is read as it comes, and a terminal opened
// on it.
class TerminalKeys : public ::testing::Test {
protected:
    // Declared before the terminal because its slave descriptor is needed to construct it. Members
    // are destroyed in reverse, so the pty also outlives the terminal.
    Pty pty{80, 25};
    Terminal terminal{pty.slave(), pty.slave(), ColorDepth::Sixteen, "xterm"};

    void SetUp() override
    {
        pty.startReading();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can take an
        // open terminal for granted.
        ASSERT_EQ(terminal.open(), "");
    }
};

TEST_F(TerminalKeys, KeysTypedAtTheTerminalArriveDecoded)
{
    // Seven keys in one burst: F1 as {0, 59}, a, the UTF-8 shade character as code page 437 byte
    // 176, Delete turned into Backspace 8, Enter, Ctrl-C as plain 3, and F10 as {0, 68}.
    pty.type("\x1bOPa\xe2\x96\x91\x7f\r\x03\x1b[21~");
    EXPECT_EQ(PollFor(terminal, 7), (std::vector<HostKey>{{0, 59}, {'a', 0}, {176, 0}, {8, 0}, {13, 0}, {3, 0}, {0, 68}}));

    // A lone Esc is held while a sequence might follow, then delivered.
    pty.type("\x1b");
    // The byte must already be waiting before the single poll. Otherwise an empty result could
    // mean that it had not arrived, not that it was held.
    ASSERT_TRUE(pty.waitForInput());
    std::vector<HostKey> first;
    terminal.pollKeys([&](HostKey key) { first.push_back(key); });
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(PollFor(terminal, 1), (std::vector<HostKey>{{27, 0}}));
    terminal.restore();
}

TEST_F(TerminalKeys, KeysTypedAheadAndNeverReadAreFlushedWhenTheTerminalIsGivenBack)
{
    pty.type("rm -i typed-ahead\n");
    // Restoring before the bytes reach the slave would leave nothing to flush, and the check would
    // prove nothing.
    ASSERT_TRUE(pty.waitForInput());
    terminal.restore();
    int waiting = -1;
    ASSERT_EQ(ioctl(pty.slave(), FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0) << "keys typed ahead were left for the shell";
}

TEST(Terminal, EndingSignalsAreRecordedForTheProgramToAct)
{
    Terminal terminal;
    struct sigaction before;
    sigaction(SIGINT, nullptr, &before);
    host::InstallSignalHandlers(&terminal);
    EXPECT_EQ(host::TakePendingSignal(), 0);
    // raise returns after the handler has run, so no waiting is needed. Of two signals the first
    // is kept: SIGHUP is reported, SIGINT is dropped, and taking it clears the slot for SIGTERM.
    raise(SIGHUP);
    raise(SIGINT);
    EXPECT_EQ(host::TakePendingSignal(), SIGHUP);
    EXPECT_EQ(host::TakePendingSignal(), 0);
    raise(SIGTERM);
    EXPECT_EQ(host::TakePendingSignal(), SIGTERM);
    // A null terminal takes the handlers out again, which the SIGINT action saved at the start
    // confirms.
    host::InstallSignalHandlers(nullptr);
    struct sigaction after;
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// With Sigterm the child notices the signal and calls restore itself. In the other endings it
// makes no such call, so the terminal must come back through what open or InstallSignalHandlers
// set up.
enum class ChildEnd { Sigterm, Abort, Segfault, Exit };

// A child opens the terminal on the pty, draws, tells the parent, waits for
// its word, then ends the given way; the parent checks that the terminal came back.
void RunChildAndCheckTerminal(ChildEnd end)
{
    Pty pty(80, 25);
    const termios before = pty.modes();
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    // Buffered output would be copied into the child by fork and written a second time when the
    // child calls std::exit.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(go[1]);
        close(pty.master());
        // The abort and the fault are deliberate, so they should leave no core files.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(SIGSEGV, SIG_DFL);   // not a sanitizer's report: the plain default action
        // Allocated and not deleted, so no destructor can give the terminal back and mask a
        // missing handler.
        static Terminal* terminal = new Terminal(pty.slave(), pty.slave(), ColorDepth::Truecolor, "xterm");
        host::InstallSignalHandlers(terminal);
        if (!terminal->open().empty())
            _exit(90);
        terminal->draw(SampleImage());
        char byte = 0;
        // The codes from 90 up tell where a child went astray: 90 is a failed open, 91 a broken
        // handshake, 92 no signal within about ten seconds, 93 and 94 an ending that did not end
        // it.
        if (write(ready[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1)
            _exit(91);
        switch (end) {
        case ChildEnd::Sigterm:
            for (int i = 0; i < 20000; ++i) {
                if (int signal = host::TakePendingSignal()) {
                    terminal->restore();
                    _exit(128 + signal);
                }
                usleep(500);
            }
            _exit(92);
        case ChildEnd::Abort:
            std::abort();
        case ChildEnd::Segfault:
            raise(SIGSEGV);
            _exit(93);
        case ChildEnd::Exit:
            std::exit(3);   // no destructor runs
        }
        _exit(94);
    }
    // With the parent's copy closed, a child that dies early makes the read below return 0 instead
    // of blocking for good.
    close(ready[1]);
    close(go[0]);
    pty.startReading();
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child could not open the terminal";
    close(ready[0]);
    EXPECT_FALSE(SameMode(pty.modes(), before)) << "the child's terminal is not in raw mode";
    // Keys typed ahead that the program never reads: they must not reach
    // the shell once the terminal is given back.
    pty.type("rm -i typed-ahead\n");
    // The keys must be in the input queue before the child is told to go on, or they could arrive
    // after its flush.
    ASSERT_TRUE(pty.waitForInput());
    EXPECT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    // Sent after the handshake, when the child's handlers are known to be installed.
    if (end == ChildEnd::Sigterm)
        kill(child, SIGTERM);
    int status = 0;
    // The modes are compared after the child is gone, so its cleanup cannot still be under way.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    switch (end) {
    case ChildEnd::Sigterm:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
        break;
    case ChildEnd::Abort:
        // The child must still die of the original signal. A handler that restored the terminal
        // and then exited normally would hide the crash from whoever waits for the program.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
        break;
    case ChildEnd::Segfault:
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        break;
    case ChildEnd::Exit:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        break;
    }
    EXPECT_TRUE(SameMode(pty.modes(), before));
    int waiting = -1;
    ASSERT_EQ(ioctl(pty.slave(), FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0) << "keys typed ahead were left for the shell";
    const std::string output = pty.finish();
    EXPECT_EQ(output.find(EnterAlternateScreen), 0u);
    // Showing the cursor and leaving the alternate screen must be the last bytes, in that order,
    // with nothing drawn afterwards.
    EXPECT_TRUE(EndsWith(output, std::string(ShowCursor) + std::string(LeaveAlternateScreen)))
        << "the terminal was not given back";
}

TEST(TerminalGivenBack, WhenEndedBySigterm) { RunChildAndCheckTerminal(ChildEnd::Sigterm); }
TEST(TerminalGivenBack, WhenTheProgramAborts) { RunChildAndCheckTerminal(ChildEnd::Abort); }
TEST(TerminalGivenBack, WhenTheProgramFaults) { RunChildAndCheckTerminal(ChildEnd::Segfault); }
TEST(TerminalGivenBack, WhenTheProgramCallsExit) { RunChildAndCheckTerminal(ChildEnd::Exit); }

} // namespace
