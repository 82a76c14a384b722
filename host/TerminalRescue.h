#pragma once
// Giving the terminal back from places where normal code cannot run: a fatal
// signal handler and exit(). Everything here is prepared in advance so that
// the rescue itself is async-signal-safe: a fixed escape string, one write
// and one tcsetattr.
#include <termios.h>

#include <string_view>

#include "host/SignalWait.h"

namespace host {

class Terminal;

// Records how to give a terminal back; the last call wins. text must fit in
// a few hundred bytes.
void ArmTerminalRescue(int termiosDescriptor, const termios& saved, int outputDescriptor, std::string_view text);
// Disarms the rescue of the terminal on that descriptor, if it is the armed one.
void DisarmTerminalRescue(int termiosDescriptor);

// Gives the armed terminal back once and disarms. Async-signal-safe.
void RunTerminalRescue();

// Set by the window-size signal, taken by the terminal's next draw.
bool TakeTerminalResized();
bool TerminalResizedPending();

// Signals that must end the program cleanly (SIGINT, SIGTERM, SIGHUP): the
// handler only records them; the program looks at defined points. Every
// other signal whose default ends the process (SIGSEGV, SIGQUIT, SIGUSR1,
// ...) gives the terminal back before that default action. SIGPIPE is
// ignored while the handlers are installed. A signal that was ignored when
// the program started stays ignored.
// The signal taken: TakePendingSignal (host/SignalWait.h).
void InstallSignalHandlers(Terminal* terminal);

} // namespace host
