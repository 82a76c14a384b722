#pragma once
// How a command of kestriva-callers fails: a message for the sysop and the
// program's exit code (1 bad input or a file that cannot be used, 2 a
// command line that is not understood). The list is then unchanged.
#include <stdexcept>
#include <string>

namespace callers {

constexpr int BadInputExit = 1;
constexpr int UsageExit = 2;

struct CallersError : std::runtime_error {
    CallersError(int exitCode, const std::string& message) : std::runtime_error(message), exitCode(exitCode) {}
    int exitCode;
};

[[noreturn]] inline void BadInput(const std::string& message) { throw CallersError(BadInputExit, message); }
[[noreturn]] inline void UsageError(const std::string& message) { throw CallersError(UsageExit, message); }

} // namespace callers
