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

// The screen mode for a program run: KESTRIVA_LOCAL=none, or no terminal on
// standard input and output, gives Memory.
LocalScreen ChooseLocalScreen();

// Puts every device, service and table back to its power-on state.
void ResetMachine();

// Runs a program: the machine is reset, the local screen opened, body run;
// its normal return is Halt(0). Every end (Halt, a signal, an escaping
// exception) runs the exit chain and gives the terminal back. Returns the
// exit code.
int RunProgram(int argc, char** argv, const std::function<void()>& body);

} // namespace pc
