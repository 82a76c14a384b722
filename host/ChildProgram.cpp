/*
 * Locates an executable and runs it to its end, gathering what it prints. A run goes through one
 * pipe that serves both output descriptors of the child: spawn, close the parent's write end, read
 * to end of file, then collect the exit status. Failures before the child exists come back as text
 * in the result, with started left false.
 */
#include "host/ChildProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace host {
namespace {

// Directories usually carry execute permission as well, hence the test for a regular file.
bool isExecutableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Keeps the trailing slash so that a bare name can be appended directly: /opt/door/main gives
// /opt/door/.
std::optional<std::string> ownFolder()
{
    char buffer[4096];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::nullopt;
    std::string self(buffer, static_cast<std::size_t>(length));
    std::size_t slash = self.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    return self.substr(0, slash + 1);
}

// Reads the child's output to its end, keeping the first ChildOutputLimit
// bytes and discarding the rest, so that a chatty child never blocks.
std::string drain(int descriptor)
{
    std::string kept;
    char buffer[1024];
    for (;;) {
        ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // With 4000 bytes kept and 1024 read, room is 96; from then on it is 0 and the loop only
        // empties the pipe.
        std::size_t room = ChildOutputLimit - kept.size();
        kept.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
    return kept;
}

// Also reaps the child, so no zombie stays behind. A child killed by signal 9 gives 137; -1 means
// no status could be had.
int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Ties both spawn objects to a scope, so each return after their setup releases them.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnActions()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnActions()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
};

// The child starts as a program started afresh would: no signal blocked,
// SIGPIPE at its default even though this program ignores it.
void startAfresh(posix_spawnattr_t& attributes)
{
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

} // namespace

std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath)
{
    if (name.empty())
        return std::nullopt;
    std::string wanted(name);
    if (wanted.find('/') != std::string::npos)
        return isExecutableFile(wanted) ? std::optional<std::string>(wanted) : std::nullopt;
    if (std::optional<std::string> folder = ownFolder(); folder && isExecutableFile(*folder + wanted))
        return *folder + wanted;
    std::size_t start = 0;
    // The last entry has no colon after it: for "/bin:/usr/bin" start goes 0, 5, 14, and 14 is
    // past the size of 13, which ends the loop.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string_view::npos)
            end = searchPath.size();
        std::string folder(searchPath.substr(start, end - start));
        // An empty entry of PATH is the current directory; a program run on
        // a caller's behalf is never taken from there.
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate = folder + (folder.back() == '/' ? "" : "/") + wanted;
            if (isExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildRun RunChildProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    ChildRun run;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        run.problem = std::strerror(errno);
        return run;
    }
    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&spawn.actions, pipeEnds[1], 2);
    // Has to follow the two dup2 actions, since actions run in the order added and this one closes
    // the pipe's own descriptors in the child.
    posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);
    startAfresh(spawn.attributes);

    std::vector<char*> argv;
    // The pointers borrow from path and arguments, which outlive the spawn call.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int error = ::posix_spawn(&pid, path.c_str(), &spawn.actions, &spawn.attributes, argv.data(), environ);
    ::close(pipeEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        // posix_spawn returns its error number instead of setting errno.
        run.problem = std::strerror(error);
        return run;
    }
    run.started = true;
    // Reading comes before waiting: a child that fills the pipe blocks until someone reads, so
    // waiting first could hang both.
    run.output = drain(pipeEnds[0]);
    ::close(pipeEnds[0]);
    run.exitCode = waitForExit(pid);
    return run;
}

} // namespace host
