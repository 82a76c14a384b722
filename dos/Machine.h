#pragma once
// Switching the virtual PC on and off, and running a program on it.
#include <functional>
#include <string>
#include <vector>

namespace pc {

enum class LocalScreen {
    Terminal,   // the controlling terminal, when there is one
    Memory,     // video memory only; the keyboard is empty
};

// The screen mode for a program run: KESTRIVA_LOCAL=none, a caller on the
// program's own terminal, or no terminal at all (neither on standard input
// and output nor a controlling one) gives Memory.
LocalScreen ChooseLocalScreen();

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

} // namespace pc
