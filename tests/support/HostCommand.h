#pragma once
// A shell command run for a test: what it printed on its standard output.
#include <string>

namespace testing_support {

// Empty when the command could not be started; status, when given, gets the
// wait status (as pclose returns it), -1 when the command could not start.
std::string CommandOutput(const std::string& command, int* status = nullptr);

// A shell command run with no standard input, its standard output and error
// taken together.
struct CommandRun {
    int code = -1;        // the exit code; -1 when it did not exit normally
    std::string output;
};
CommandRun RunCommand(const std::string& command);

// The text in single quotes for the shell (it holds no single quote).
std::string ShellQuoted(const std::string& text);

} // namespace testing_support
