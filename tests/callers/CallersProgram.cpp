/*
 * Starts the built kestriva-callers as a child process and turns what it leaves behind into values
 * a test can compare. Both ways of starting go through spawn, which merges the environment and
 * directs the three standard streams. RunCallers then waits and collects the output, while
 * StartCallers hands back the pid at once. RecordsOf stands apart and decodes a list straight from
 * its bytes.
 */
#include "tests/callers/CallersProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/ChildSpawn.h"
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
        // The comparison includes the "=", so setting HOME replaces "HOME=/root" but leaves
        // "HOMEDIR=/x" alone.
        for (const auto& [name, value] : environment)
            replaced |= entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            entries.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    return entries;
}

pid_t spawn(const std::vector<std::string>& arguments, const Environment& environment, const std::string& outPath,
            const std::string& errPath)
{
    std::vector<std::string> argv = {CallersProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_t pid = testing_support::ChildSpawn(argv)
                    .environment(environmentWith(environment))
                    .open(0, "/dev/null", O_RDONLY)
                    .open(1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0600)
                    .open(2, errPath, O_WRONLY | O_CREAT | O_TRUNC, 0600)
                    .start();
    if (pid < 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

} // namespace

std::string CallersProgram() { return std::string(KESTRIVA_BUILD_DIR) + "/kestriva-callers"; }

ProgramRun RunCallers(const std::vector<std::string>& arguments, const Environment& environment)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char folder[] = "/tmp/kestriva-callers-run-XXXXXX";
    if (!::mkdtemp(folder))
        throw std::runtime_error("mkdtemp failed");
    // Output goes to files, not pipes, so a child that prints a lot cannot block while waitpid
    // waits for it.
    std::string out = std::string(folder) + "/out", err = std::string(folder) + "/err";
    pid_t pid = spawn(arguments, environment, out, err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProgramRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = testing_support::ReadHostFile(out);
    run.err = testing_support::ReadHostFile(err);
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    ::rmdir(folder);
    return run;
}

// The caller has to wait for the returned pid, or the ended child stays a zombie until the test
// process exits.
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
    // Decodes whole records only. A shorter tail is left out, and size, the full byte count, lets
    // a test notice it.
    for (std::size_t at = 0; at + LastCallRecordSize <= bytes.size(); at += LastCallRecordSize)
        records.push_back(DecodeLastCallRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return records;
}

} // namespace callers_test
