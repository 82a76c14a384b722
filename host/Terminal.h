#pragma once
// The sysop's terminal: raw mode, drawing a text screen on it, decoding its
// keys into PC keys, and giving it back exactly as it was.
//
// This layer knows nothing of the virtual PC: it is handed plain screen
// images and hands out plain key codes.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace host {

struct ScreenCell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;   // low 4 bits foreground, bits 4-6 background, bit 7 blink
    bool operator==(const ScreenCell&) const = default;
};

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;   // 0..255
    bool operator==(const Rgb&) const = default;
};

constexpr int TerminalColumns = 80;
constexpr int TerminalRows = 25;

struct ScreenImage {
    std::array<ScreenCell, TerminalColumns * TerminalRows> cells{};
    std::array<Rgb, 16> palette{};      // the 16 attribute colours as shown now
    int cursorColumn = 1;               // 1-based
    int cursorRow = 1;
    bool cursorVisible = true;
};

// A key as the PC keyboard gives it: a code page 437 character, or 0 and a
// scan code for an extended key.
struct HostKey {
    uint8_t character = 0;
    uint8_t scanCode = 0;
    bool operator==(const HostKey&) const = default;
};

// How colours reach the terminal: the 16 standard colours (a palette colour
// is shown as the nearest of them), or 24-bit colour straight from the
// palette.
enum class ColorDepth {
    Sixteen,
    Truecolor,
};

class Terminal {
public:
    // The controlling terminal: standard input and output.
    Terminal();
    // A terminal on the given descriptors (a test's pty). Without a colour
    // depth it is taken from COLORTERM when the terminal is opened ("truecolor"
    // or "24bit" give Truecolor); an empty terminalName means TERM.
    Terminal(int inputDescriptor, int outputDescriptor, std::optional<ColorDepth> colors = std::nullopt,
             std::string terminalName = {});
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // True when standard input and output are both terminals.
    static bool Available();

    // The process's controlling terminal opened afresh (/dev/tty), for a
    // program whose standard input or output is not a terminal: a
    // descriptor the caller closes, or -1 when there is none.
    static int OpenControllingTerminal();
    // The device number of the controlling terminal; 0 when there is none.
    static unsigned long ControllingTerminalDevice();

    // Saves the terminal's state and puts it in raw mode. Returns an empty
    // string, or a message telling why the screen cannot be used (for
    // example a terminal smaller than 80x25); the terminal is then given
    // back untouched.
    std::string open();
    bool isOpen() const;

    // Draws the cells that differ from what the terminal shows now; after
    // a resize, the whole screen.
    void draw(const ScreenImage& image);
    // The terminal was resized since the last draw: the next one repaints.
    bool resizePending() const;

    // Rings the terminal's bell.
    void ringBell();

    // Reads what the terminal has sent without blocking and delivers the
    // decoded keys; a lone Esc is delivered once no more bytes follow it.
    void pollKeys(const std::function<void(HostKey)>& deliver);

    // The descriptor an idle wait watches for keys.
    int inputDescriptor() const;

    // Gives the terminal back as it was found: modes, cursor, colours; the
    // cursor is left below the drawn screen, keys typed and not read are
    // dropped. Safe to call more than once.
    void restore();

private:
    struct State;
    State* state_;
};

// Signals that must end the program cleanly (SIGINT, SIGTERM, SIGHUP): the
// handler only records them; the program looks at defined points. Every
// other signal whose default ends the process (SIGSEGV, SIGQUIT, SIGUSR1,
// ...) gives the terminal back before that default action. SIGPIPE is
// ignored while the handlers are installed. A signal that was ignored when
// the program started stays ignored.
void InstallSignalHandlers(Terminal* terminal);
int TakePendingSignal();   // 0 when none
int PeekPendingSignal();   // the same, left pending

} // namespace host
