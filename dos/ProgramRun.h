#pragma once
// Switching the virtual PC on and off, and running a program on it.
#include <functional>
#include <string>
#include <vector>

namespace dos {

enum class LocalScreen {
    Terminal,   // the controlling terminal, when there is one
    Memory,     // video memory only; the keyboard is empty
    // The controlling terminal, taken only once the program knows its
    // session (OpenLocalScreen); until then video memory only.
    TerminalWhenAsked,
};

// The screen mode for a program run: KESTRIVA_LOCAL=none, a caller on the
// program's own terminal, or standard input not a terminal (a program a
// BBS started, whose terminal is the BBS's) gives Memory. With standard
// input a terminal and standard output not, the screen goes to /dev/tty.
LocalScreen ChooseLocalScreen();

enum class LocalSession {
    AtTheKeyboard,   // someone logs on at the keyboard: the screen must serve
    Watched,         // the caller is elsewhere: the screen is only watched
};

// For a run with TerminalWhenAsked: takes the terminal now, unless a COM
// port's line (its setting or an inherited descriptor) is on that terminal
// or on standard input or output, which keeps the screen in memory and the
// keyboard empty. A terminal that cannot serve (smaller than 80x25) ends an
// AtTheKeyboard session with its message and exit code 1; a Watched one
// goes on with the screen in memory, one line on standard error saying so.
// Does nothing in other runs or once done.
void OpenLocalScreen(LocalSession session);

// Puts every device, service and table back to its power-on state.
void ResetMachine();

// Runs a program: the machine is reset, the local screen opened, body run;
// its normal return is Halt(0). Every end (Halt, a signal, an escaping
// exception) runs the exit chain and gives the terminal back. Returns the
// exit code.
int RunProgram(int argc, char** argv, const std::function<void()>& body);
// The same with the local screen given: Memory keeps the sysop's screen off
// the terminal whatever ChooseLocalScreen would say.
int RunProgram(int argc, char** argv, const std::function<void()>& body, LocalScreen screen);

} // namespace dos
