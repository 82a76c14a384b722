#include "host/Terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include "host/KeyDecoder.h"
#include "host/InheritedDescriptors.h"
#include "host/ScreenRenderer.h"
#include "host/TerminalRescue.h"

namespace host {
namespace {

// Alternate screen (saving the cursor), plain attributes, cleared, cursor
// hidden until the first draw places it.
constexpr std::string_view EnterText = "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
// Plain attributes, the cursor below the drawn screen (seen only where
// there is no alternate screen), cursor shown, back to the normal screen.
constexpr std::string_view LeaveText = "\x1b[0m\x1b[25;1H\r\n\x1b[?25h\x1b[?1049l";
constexpr std::string_view ClearText = "\x1b[0m\x1b[H\x1b[2J";

uint64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// Keys reach the program as typed: no echo, no line editing, no signals or
// flow control from Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q (the programs use
// them as keys), CR not turned into LF; reads never wait. Output processing
// is left as it was so that a message written meanwhile still ends its lines.
termios RawMode(termios mode)
{
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Writes all of text, waiting for a terminal that is slow to take it.
void WriteAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written > 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{descriptor, POLLOUT, 0};
            if (::poll(&ready, 1, 1000) > 0)
                continue;
        }
        return;   // the terminal is gone; nothing more can be shown
    }
}

std::string SizeProblem(int outputDescriptor)
{
    winsize size{};
    if (ioctl(outputDescriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return {};   // size unknown: assume it fits
    if (size.ws_col >= TerminalColumns && size.ws_row >= TerminalRows)
        return {};
    return "The local screen needs a terminal of at least 80x25; this one is " + std::to_string(size.ws_col) +
           "x" + std::to_string(size.ws_row) + ".";
}

} // namespace

struct Terminal::State {
    int input = STDIN_FILENO;
    int output = STDOUT_FILENO;
    std::optional<ColorDepth> colors;
    std::string terminalName;
    bool open = false;
    termios saved{};
    std::unique_ptr<ScreenRenderer> renderer;
    std::unique_ptr<KeyDecoder> keys;
};

Terminal::Terminal() : state_(new State) {}

Terminal::Terminal(int inputDescriptor, int outputDescriptor, std::optional<ColorDepth> colors,
                   std::string terminalName)
    : state_(new State)
{
    state_->input = inputDescriptor;
    state_->output = outputDescriptor;
    state_->colors = colors;
    state_->terminalName = std::move(terminalName);
}

Terminal::~Terminal()
{
    restore();
    delete state_;
}

bool Terminal::Available() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

int Terminal::OpenControllingTerminal()
{
    int fd = AboveInheritedDescriptors(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (fd >= 0 && !isatty(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

unsigned long Terminal::ControllingTerminalDevice()
{
    // Field 7 of the process's status line; the name in field 2 may hold
    // spaces and brackets, so the fields are counted from its closing one.
    std::ifstream status("/proc/self/stat");
    std::string line;
    std::getline(status, line);
    std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string state;
    long parent = 0, group = 0, session = 0, device = 0;
    if (!(fields >> state >> parent >> group >> session >> device) || device <= 0)
        return 0;
    return static_cast<unsigned long>(device);
}

std::string Terminal::open()
{
    State& s = *state_;
    if (s.open)
        return {};
    termios found{};
    if (tcgetattr(s.input, &found) != 0)
        return "The local screen needs a terminal; the input is not one.";
    if (std::string problem = SizeProblem(s.output); !problem.empty())
        return problem;

    // Everything that can fail is set up before the terminal is touched.
    std::string name = s.terminalName;
    if (name.empty())
        if (const char* term = std::getenv("TERM"))
            name = term;
    std::unique_ptr<KeyDecoder> keys;
    try {
        keys = std::make_unique<KeyDecoder>(name);
    } catch (const std::exception& error) {
        return std::string("The local screen cannot use the terminal: ") + error.what() + ".";
    }
    auto renderer = std::make_unique<ScreenRenderer>(s.colors ? *s.colors : DetectColorDepth());

    // Armed first, so that no fatal signal finds the terminal changed and
    // the rescue not ready.
    ArmTerminalRescue(s.input, found, s.output, LeaveText);
    termios raw = RawMode(found);
    if (tcsetattr(s.input, TCSANOW, &raw) != 0) {
        int error = errno;
        DisarmTerminalRescue(s.input);
        return std::string("The local screen cannot use the terminal: ") + std::strerror(error) + ".";
    }
    s.saved = found;
    s.open = true;
    s.keys = std::move(keys);
    s.renderer = std::move(renderer);
    TakeTerminalResized();
    WriteAll(s.output, EnterText);
    return {};
}

bool Terminal::isOpen() const { return state_->open; }

bool Terminal::resizePending() const { return state_->open && TerminalResizedPending(); }

void Terminal::ringBell()
{
    if (state_->open)
        WriteAll(state_->output, "\a");
}

void Terminal::draw(const ScreenImage& image)
{
    State& s = *state_;
    if (!s.open)
        return;
    std::string bytes;
    if (TakeTerminalResized()) {
        // A resized terminal may have moved or dropped what it showed.
        s.renderer->invalidate();
        bytes = ClearText;
    }
    bytes += s.renderer->render(image);
    if (!bytes.empty())
        WriteAll(s.output, bytes);
}

void Terminal::pollKeys(const std::function<void(HostKey)>& deliver)
{
    State& s = *state_;
    if (!s.open)
        return;
    char buffer[512];
    bool arrived = false;
    // Bounded, so that a flood of input cannot hold the program here.
    for (int round = 0; round < 16; ++round) {
        ssize_t count = ::read(s.input, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        s.keys->feed(std::string_view(buffer, static_cast<std::size_t>(count)), MonotonicMilliseconds(), deliver);
        arrived = true;
        if (static_cast<std::size_t>(count) < sizeof buffer)
            break;
    }
    if (!arrived)
        s.keys->flushStale(MonotonicMilliseconds(), deliver);
}

bool Terminal::holdsPartialKey() const { return state_->open && state_->keys->holdsPartialSequence(); }

int Terminal::inputDescriptor() const { return state_->input; }

void Terminal::restore()
{
    State& s = *state_;
    if (!s.open)
        return;
    s.open = false;
    WriteAll(s.output, LeaveText);
    // Keys typed ahead and never read must not reach the shell.
    tcflush(s.input, TCIFLUSH);
    tcsetattr(s.input, TCSANOW, &s.saved);
    DisarmTerminalRescue(s.input);
}

} // namespace host
