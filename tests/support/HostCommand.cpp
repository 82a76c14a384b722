/*
 * Runs shell commands through popen and collects what they print; RunCommand builds on
 * CommandOutput and turns the wait status into an exit code.
 */
#include "tests/support/HostCommand.h"

#include <sys/wait.h>

#include <cstdio>

namespace testing_support {

std::string CommandOutput(const std::string& command, int* status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char buffer[8192];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    int ended = ::pclose(pipe);
    if (status)
        *status = ended;
    return output;
}

CommandRun RunCommand(const std::string& command)
{
    CommandRun result;
    int status = -1;
    // The parentheses make the redirections cover the whole command: for "a; b" the output of both
    // is taken.
    result.output = CommandOutput("(" + command + ") 2>&1 </dev/null", &status);
    result.code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ShellQuoted(const std::string& text) { return "'" + text + "'"; }

} // namespace testing_support
