#pragma once
// The sysop's terminal: raw mode, drawing a text screen on it, decoding its
// keys into PC keys, and giving it back exactly as it was.
//
// This layer knows nothing of the virtual PC: it is handed plain screen
// images and hands out plain key codes.
#include <functional>
#include <optional>
#include <string>

#include "host/HostKey.h"
#include "host/ScreenImage.h"
#include "host/TerminalRescue.h"

namespace host {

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
    // Bytes of a key are held until more follow or they are old enough to
    // stand alone (a lone Esc): pollKeys must be called again to settle them.
    bool holdsPartialKey() const;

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

} // namespace host
