#pragma once
// The DOS process: command line, environment (machine/Environment.h), the chain
// of exit procedures and the end of the program with an exit code.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/Environment.h"
#include "machine/ExitReports.h"

namespace dos {

void SetCommandLine(std::vector<std::string> arguments);   // without the program name
int ParamCount();
std::string ParamStr(int index);   // 1-based; "" beyond the last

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

} // namespace dos
