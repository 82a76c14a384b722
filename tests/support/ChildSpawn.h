#pragma once
// A program started as a child for a test or a benchmark: its arguments,
// what its descriptors are opened on or duplicated from, and, where its
// helper processes are to go with it, a process group of its own.
#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class ChildSpawn {
public:
    // arguments[0] is the program, looked up in PATH unless it holds a '/'.
    explicit ChildSpawn(std::vector<std::string> arguments);
    ~ChildSpawn();
    ChildSpawn(const ChildSpawn&) = delete;
    ChildSpawn& operator=(const ChildSpawn&) = delete;

    // In the child, fd opened on path with open(2)'s flags and mode.
    ChildSpawn& open(int fd, const std::string& path, int flags, mode_t mode = 0);
    // In the child, from duplicated onto to.
    ChildSpawn& duplicate(int from, int to);
    ChildSpawn& ownProcessGroup();
    // The child's whole environment as NAME=value entries; without it, ours.
    ChildSpawn& environment(std::vector<std::string> entries);

    // The child's pid, or -1 when it could not be started.
    pid_t start();

private:
    std::vector<std::string> arguments_;
    std::vector<std::string> environment_;
    bool ownEnvironment_ = false;
    bool ownGroup_ = false;
    posix_spawn_file_actions_t actions_;
};

} // namespace testing_support
