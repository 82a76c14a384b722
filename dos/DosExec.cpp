/*
 * Runs a host program to its end and hands back its exit code and output lines. Exec passes
 * through refusal, search and start in that order; the first that fails fills problem and leaves
 * ran false and returnCode at -1. RefuseExec and AllowExec set and clear the reason that Exec
 * tests first.
 */
#include "dos/DosExec.h"

#include <optional>

#include "host/ChildProgram.h"
#include "machine/Environment.h"

namespace dos {
namespace {

std::optional<std::string> refusal;

// Splits at line feeds and drops one carriage return before each: "a\r\n\r\nb" gives "a" and "b".
std::vector<std::string> nonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        // With no line feed left, end is the text's size, so start passes it and the loop stops.
        start = end + 1;
    }
    return lines;
}

} // namespace

ExecResult Exec(std::string_view program, const std::vector<std::string>& arguments)
{
    ExecResult result;
    if (refusal) {
        result.problem = *refusal;
        return result;
    }
    std::optional<std::string> path = host::FindProgram(program, pc::GetEnv("PATH"));
    if (!path) {
        result.problem = std::string(program) + " was not found beside this program or on PATH";
        return result;
    }
    host::ChildRun run = host::RunChildProgram(*path, arguments);
    if (!run.started) {
        result.problem = *path + " could not be started: " + run.problem;
        return result;
    }
    result.ran = true;
    result.returnCode = run.exitCode;
    result.output = nonEmptyLines(run.output);
    return result;
}

void RefuseExec(std::string reason) { refusal = std::move(reason); }
void AllowExec() { refusal.reset(); }

} // namespace dos
