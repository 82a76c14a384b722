/*
 * Holds the command line and ends the program: Halt records the code, runs the exit procedures and
 * throws ProgramEnd with the final code.
 */
#include "dos/DosProcess.h"

namespace dos {
namespace {

std::vector<std::string> commandLine;
ExitProcedure exitProc = nullptr;
int exitCode = 0;
bool halting = false;
std::optional<std::chrono::steady_clock::time_point> endBegan;

void runExitChain()
{
    while (ExitProcedure procedure = exitProc) {
        // Cleared before the call, so the chain ends unless the procedure sets another, such as
        // the one it replaced.
        exitProc = nullptr;
        try {
            procedure();
        } catch (const ProgramEnd& end) {
            // An exit procedure that halts changes the code; the chain goes on.
            exitCode = end.exitCode;
        }
    }
}

} // namespace

void SetCommandLine(std::vector<std::string> arguments) { commandLine = std::move(arguments); }
int ParamCount() { return static_cast<int>(commandLine.size()); }

std::string ParamStr(int index)
{
    if (index < 1 || index > ParamCount())
        return {};
    return commandLine[static_cast<std::size_t>(index - 1)];
}

ExitProcedure GetExitProc() { return exitProc; }
void SetExitProc(ExitProcedure procedure) { exitProc = procedure; }

void Halt(int code)
{
    exitCode = code;
    if (halting)
        throw ProgramEnd{exitCode};   // inside the chain: it goes on from there
    halting = true;
    // The first Halt sets the time; later ones leave it until ResetProgramEnd.
    if (!endBegan)
        endBegan = std::chrono::steady_clock::now();
    struct Guard {
        // Runs on every way out, the throw below included, so a later Halt runs the chain again.
        ~Guard() { halting = false; }
    } guard;
    runExitChain();
    throw ProgramEnd{exitCode};
}

std::optional<std::chrono::steady_clock::time_point> EndBegan() { return endBegan; }
void ResetProgramEnd() { endBegan.reset(); }

} // namespace dos
