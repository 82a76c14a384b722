#pragma once
// The DOS process: command line, environment, the chain of exit procedures
// and the end of the program with an exit code.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

void SetCommandLine(std::vector<std::string> arguments);   // without the program name
int ParamCount();
std::string ParamStr(int index);   // 1-based; "" beyond the last

// Reads the process environment; tests may overlay their own values.
std::string GetEnv(std::string_view name);
void SetTestEnvironment(std::string_view name, std::string_view value);
void ClearTestEnvironment();

// The exit chain: each procedure saves the one before and puts it back when
// it runs, so that the chain runs newest first.
using ExitProcedure = void (*)();
ExitProcedure GetExitProc();
void SetExitProc(ExitProcedure procedure);

// Thrown by Halt once the exit chain has run; caught by RunProgram.
struct ProgramEnd {
    int exitCode;
};

// Ends the program: runs the exit chain, then unwinds to RunProgram. An exit
// procedure may itself halt; the chain then goes on with the new code.
[[noreturn]] void Halt(int exitCode);

// When the program began to end (the first Halt); nullopt while it runs.
// The host's waits at the end are bounded from that moment.
std::optional<std::chrono::steady_clock::time_point> EndBegan();
void ResetProgramEnd();

// An I/O error on one of the program's own files: the report names the file
// and the DOS error; the program ends with a non-zero exit code. The lines
// of explanation follow the report after the program ends (not on the
// local screen).
[[noreturn]] void IoErrorHalt(std::string_view dosName, int dosErrorCode, std::string_view what,
                              const std::vector<std::string>& explanation = {});

// Lines printed on the sysop's terminal after it is given back, so that the
// last words of the program stay readable there.
void AddExitReport(std::string line);
std::vector<std::string> TakeExitReports();

} // namespace pc
