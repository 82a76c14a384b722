#pragma once
// Another Linux program run as a child and waited for: argument vector only,
// never a shell. Its standard input is /dev/null, so that it never takes a
// key meant for the program that runs it; what it writes on its standard
// output and error is collected and handed back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ChildRun {
    bool started = false;   // false: the program could not be run at all
    int exitCode = -1;      // its exit code; 128 + the signal that ended it
    std::string output;     // its standard output and error, at most ChildOutputLimit bytes
    std::string problem;    // why it could not be run (started false)
};

inline constexpr std::size_t ChildOutputLimit = 4096;

// A program's path: a name holding a "/" is taken as it is; a bare name is
// looked for beside this program's own executable, then in the folders of
// searchPath (PATH's form, folders separated by ":"). nullopt when none of
// them holds an executable file of that name.
std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath);

// Runs the program with these arguments (argv[0] is its path) and this
// process's environment, and waits for it to end. Only the standard
// descriptors reach it: the caller's connection and every other descriptor
// stay with this program.
ChildRun RunChildProgram(const std::string& path, const std::vector<std::string>& arguments);

} // namespace host
