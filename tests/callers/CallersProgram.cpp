/*
 * Starts the built program as a child process for the tests and reads back what it leaves on disk.
 * Both ways of starting it go through one posix_spawn helper, which points stdin at /dev/null and
 * sends stdout and stderr to the paths it is given. RunCallers waits, then returns the exit code
 * with both texts from a temporary folder it removes again. StartCallers returns at once, so
 * reaping the pid is left to its caller.
 */
#include "tests/callers/CallersProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/HostFiles.h"

extern char** environ;

namespace callers_test {
namespace {

std::vector<std::string> environmentWith(const Environment& environment)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // The "=" is part of the comparison, so replacing RA drops "RA=..." but keeps a variable
        // such as "RANGE=...".
        for (const auto& [name, value] : environment)
            replaced |= entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            entries.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    return entries;
}

// The result borrows the strings' own buffers, so texts must outlive it and stay unchanged until
// posix_spawn has returned. The closing null is how the child finds the end of argv and envp.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

pid_t spawn(const std::vector<std::string>& arguments, const Environment& environment, const std::string& outPath,
            const std::string& errPath)
{
    std::vector<std::string> argv = {CallersProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environmentWith(environment);
    std::vector<char*> argvPointers = pointers(argv), envPointers = pointers(envp);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int error = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

} // namespace

std::string CallersProgram() { return std::string(KESTRIVA_BUILD_DIR) + "/kestriva-callers"; }

ProgramRun RunCallers(const std::vector<std::string>& arguments, const Environment& environment)
{
    char folder[] = "/tmp/kestriva-callers-run-XXXXXX";
    if (!::mkdtemp(folder))
        throw std::runtime_error("mkdtemp failed");
    std::string out = std::string(folder) + "/out", err = std::string(folder) + "/err";
    pid_t pid = spawn(arguments, environment, out, err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProgramRun run;
    // A child ended by a signal has no exit status, so it is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = testing_support::ReadHostFile(out);
    run.err = testing_support::ReadHostFile(err);
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    ::rmdir(folder);
    return run;
}

pid_t StartCallers(const std::vector<std::string>& arguments, const Environment& environment)
{
    return spawn(arguments, environment, "/dev/null", "/dev/null");
}

std::vector<LastCallRecord> RecordsOf(const std::string& hostPath, std::size_t* size)
{
    std::string bytes = testing_support::ReadHostFile(hostPath);
    if (size)
        *size = bytes.size();
    std::vector<LastCallRecord> records;
    // A partial record at the end is not decoded, but its bytes still count in *size, so a test
    // can notice it by comparing the size with a whole number of records.
    for (std::size_t at = 0; at + LastCallRecordSize <= bytes.size(); at += LastCallRecordSize)
        records.push_back(DecodeLastCallRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return records;
}

} // namespace callers_test
