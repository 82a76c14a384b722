/*
 * Collects a child's descriptor actions, process group and environment, and applies them together
 * when start calls posix_spawnp. The setters return the object so that calls can be chained, and
 * the descriptor actions run in the child in the order they were added. start only borrows the
 * stored strings.
 */
#include "tests/support/ChildSpawn.h"

#include <utility>

extern char** environ;

namespace testing_support {
namespace {

// The pointers lead into texts itself, so that vector must stay alive and unchanged while the
// result is in use. The closing null ends the list, as exec requires.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

ChildSpawn::ChildSpawn(std::vector<std::string> arguments) : arguments_(std::move(arguments))
{
    posix_spawn_file_actions_init(&actions_);
}

ChildSpawn::~ChildSpawn() { posix_spawn_file_actions_destroy(&actions_); }

ChildSpawn& ChildSpawn::open(int fd, const std::string& path, int flags, mode_t mode)
{
    // The path is copied into the actions: it need not outlive this call.
    posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, mode);
    return *this;
}

ChildSpawn& ChildSpawn::duplicate(int from, int to)
{
    posix_spawn_file_actions_adddup2(&actions_, from, to);
    return *this;
}

ChildSpawn& ChildSpawn::ownProcessGroup()
{
    ownGroup_ = true;
    return *this;
}

ChildSpawn& ChildSpawn::environment(std::vector<std::string> entries)
{
    environment_ = std::move(entries);
    ownEnvironment_ = true;
    return *this;
}

pid_t ChildSpawn::start()
{
    if (arguments_.empty())
        return -1;
    std::vector<char*> argv = pointers(arguments_), envp;
    if (ownEnvironment_)
        envp = pointers(environment_);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup_) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    // posix_spawnp returns its error number directly instead of setting errno.
    int error = ::posix_spawnp(&pid, argv[0], &actions_, &attributes, argv.data(),
                               ownEnvironment_ ? envp.data() : environ);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

} // namespace testing_support
