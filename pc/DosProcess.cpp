/*
 * Keeps the state of the running program in file-level variables: its arguments, environment
 * overlay, exit chain, exit code and pending report lines. Halt is the centre: it records the code
 * and the time, runs the exit procedures and then throws ProgramEnd to unwind the stack.
 * IoErrorHalt queues its report lines first and ends through Halt as well.
 */
#include "pc/DosProcess.h"

#include <cstdlib>
#include <map>

#include "pc/Console.h"

namespace pc {
namespace {

std::vector<std::string> commandLine;
std::map<std::string, std::string, std::less<>> testEnvironment;
ExitProcedure exitProc = nullptr;
std::vector<std::string> exitReports;
int exitCode = 0;
bool halting = false;
std::optional<std::chrono::steady_clock::time_point> endBegan;

void runExitChain()
{
    // The pointer is cleared before the call: a procedure that does not put its predecessor back
    // ends the chain, and one that halts is not run a second time.
    while (ExitProcedure procedure = exitProc) {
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

std::string GetEnv(std::string_view name)
{
    // An overlaid value wins even when it is empty; a name set in neither place also reads as an
    // empty string.
    if (auto it = testEnvironment.find(name); it != testEnvironment.end())
        return it->second;
    const char* value = std::getenv(std::string(name).c_str());
    return value ? value : "";
}

void SetTestEnvironment(std::string_view name, std::string_view value)
{
    testEnvironment[std::string(name)] = std::string(value);
}

void ClearTestEnvironment() { testEnvironment.clear(); }

ExitProcedure GetExitProc() { return exitProc; }
void SetExitProc(ExitProcedure procedure) { exitProc = procedure; }

void Halt(int code)
{
    exitCode = code;
    // A nested Halt must not start the chain again; its exception is caught in runExitChain, which
    // takes over the new code.
    if (halting)
        throw ProgramEnd{exitCode};   // inside the chain: it goes on from there
    halting = true;
    if (!endBegan)
        endBegan = std::chrono::steady_clock::now();
    // Clears the flag on every way out, including a foreign exception from an exit procedure, so
    // that a later Halt can run what is left of the chain.
    struct Guard {
        ~Guard() { halting = false; }
    } guard;
    runExitChain();
    throw ProgramEnd{exitCode};
}

void IoErrorHalt(std::string_view dosName, int dosErrorCode, std::string_view what,
                 const std::vector<std::string>& explanation)
{
    std::string line = "I/O error " + std::to_string(dosErrorCode) + " (" + std::string(what) +
                       ") on file " + std::string(dosName);
    crt::WriteLn();
    crt::WriteLn(line);
    AddExitReport(line);
    for (const std::string& more : explanation)
        AddExitReport(more);
    // Code 0 would look like success to the caller, so it becomes 1.
    Halt(dosErrorCode != 0 ? dosErrorCode : 1);
}

std::optional<std::chrono::steady_clock::time_point> EndBegan() { return endBegan; }
void ResetProgramEnd() { endBegan.reset(); }

void AddExitReport(std::string line) { exitReports.push_back(std::move(line)); }

std::vector<std::string> TakeExitReports()
{
    std::vector<std::string> taken;
    taken.swap(exitReports);
    return taken;
}

} // namespace pc
