/*
 * Puts finished files into a web folder so that a reader of a name gets the old contents or the
 * new, not a half-written file. Both ways of publishing set mode and contents first and then
 * rename: writeFile does it with bytes in memory, ScratchFolder::publish with a file made in a
 * scratch folder. Work goes through the descriptor WebFolder opens, which also carries the lock
 * between processes. The writing methods don't take that lock themselves, so a caller who needs it
 * must take it first.
 */
#include "callers/WebFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "callers/CallersError.h"

namespace callers {
namespace {

constexpr int FreshNameTries = 100;
constexpr std::size_t RandomLetters = 12;
constexpr const char* Letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The owner alone may enter, so unfinished files in there are out of reach for other ordinary
// users.
constexpr unsigned ScratchMode = 0700;

std::string systemError(const std::string& what, const std::string& path, int error = errno)
{
    return what + " " + path + ": " + std::strerror(error);
}

void writeAll(int fd, std::string_view bytes, const std::string& path)
{
    while (!bytes.empty()) {
        // A write may take only part of the bytes; the loop goes on with the rest. A result of 0
        // sets no errno, so EIO is reported in its place.
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            BadInput(systemError("cannot write", path, written < 0 ? errno : EIO));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Mode and contents made final on our descriptor, before the file has its name.
void finish(int fd, const std::string& path)
{
    // Unlike the mode given when a file is created, this one isn't cut down by the umask.
    if (::fchmod(fd, WebFileMode) != 0)
        BadInput(systemError("cannot set the mode of", path));
    if (::fsync(fd) != 0)
        BadInput(systemError("cannot write", path));
}

void removeEverythingIn(int folder)
{
    // fdopendir takes over its descriptor and closedir closes it, so a copy is used and the
    // caller's stays open.
    int listing = ::dup(folder);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    // The names are gathered first, so that removing entries doesn't disturb the listing under
    // way.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(entries);
    for (const std::string& name : names)
        ::unlinkat(folder, name.c_str(), 0);
}

} // namespace

std::string FreshName(const std::string& prefix)
{
    unsigned char random[RandomLetters];
    std::size_t have = 0;
    while (have < sizeof random) {
        // May give fewer bytes than asked for, so the loop fills up the rest.
        ssize_t n = ::getrandom(random + have, sizeof random - have, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            BadInput(systemError("cannot make a fresh name for", prefix));
        have += static_cast<std::size_t>(n);
    }
    std::string name = prefix;
    std::size_t letterCount = std::strlen(Letters);
    for (unsigned char byte : random)
        name += Letters[byte % letterCount];
    return name;
}

WebFolder::WebFolder(std::string path) : path_(std::move(path))
{
    // O_DIRECTORY makes this fail on anything but a folder. The path serves for messages
    // afterwards, so the work stays in this folder even if it is renamed.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        BadInput(systemError("cannot use the web folder", path_));
}

WebFolder::~WebFolder() { ::close(fd_); }

bool WebFolder::tryLock() const
{
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Held through another opening of the folder, which is an ordinary answer and no error.
        if (errno == EWOULDBLOCK)
            return false;
        if (errno != EINTR)
            BadInput(systemError("cannot lock the web folder", path_));
    }
    return true;
}

// Polls, because a blocking flock has no time limit. The lock is tried before the clock is looked
// at, so even 0 seconds gives one try.
void WebFolder::waitForLock(int seconds) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!tryLock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            BadInput(path_ + ": another kestriva-callers has drawn its page for " + std::to_string(seconds) +
                     " seconds; nothing was written");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void WebFolder::unlock() const { ::flock(fd_, LOCK_UN); }

void WebFolder::writeFile(const std::string& name, std::string_view bytes) const
{
    std::string fresh;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < FreshNameTries; ++tries) {
        fresh = FreshName("." + name + ".");
        // O_EXCL refuses a name already taken, and the loop then draws another. Until finish sets
        // the final mode, only the owner can read the file.
        fd = ::openat(fd_, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    std::string target = path_ + "/" + name;
    if (fd < 0)
        BadInput(systemError("cannot write", target));
    try {
        // The fresh file lies in the folder of its target, so the rename below stays within one
        // file system. If anything fails before it, the fresh file is removed and the old target
        // stands untouched.
        writeAll(fd, bytes, target);
        finish(fd, target);
    } catch (...) {
        ::close(fd);
        ::unlinkat(fd_, fresh.c_str(), 0);
        throw;
    }
    ::close(fd);
    // A link standing at the name is replaced itself, never followed.
    if (::renameat(fd_, fresh.c_str(), fd_, name.c_str()) != 0) {
        // Kept because unlinkat may change errno before the message is made.
        int error = errno;
        ::unlinkat(fd_, fresh.c_str(), 0);
        BadInput(systemError("cannot replace", target, error));
    }
}

ScratchFolder::ScratchFolder(const WebFolder& folder) : folder_(folder)
{
    for (int tries = 0; tries < FreshNameTries; ++tries) {
        name_ = FreshName(".callers-scratch.");
        if (::mkdirat(folder_.descriptor(), name_.c_str(), ScratchMode) == 0)
            break;
        if (errno != EEXIST)
            BadInput(systemError("cannot make a folder in", folder_.path()));
        // An empty name after the loop means that all tries met names already taken.
        name_.clear();
    }
    if (name_.empty())
        BadInput("cannot make a folder of a fresh name in " + folder_.path());
    fd_ = ::openat(folder_.descriptor(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        // Built first to keep errno. The folder must then be removed here, since the destructor
        // doesn't run for an object whose constructor threw.
        std::string message = systemError("cannot open", path());
        ::unlinkat(folder_.descriptor(), name_.c_str(), AT_REMOVEDIR);
        BadInput(message);
    }
}

ScratchFolder::~ScratchFolder()
{
    // The order matters: a folder can be removed only once it is empty. Files already published
    // were renamed out of it and are not touched.
    removeEverythingIn(fd_);
    ::close(fd_);
    ::unlinkat(folder_.descriptor(), name_.c_str(), AT_REMOVEDIR);
}

void ScratchFolder::publish(const std::string& name, const std::string& target) const
{
    std::string path = this->path() + "/" + name;
    // The file is opened again just to have a descriptor for finish, for which read access is
    // enough. A link at the name is refused.
    int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        BadInput(systemError("cannot read", path));
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        BadInput(path + " is not a file");
    }
    try {
        finish(fd, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    // A rename and not a copy, which works because the scratch folder lies inside the web folder.
    // If it fails, the file stays behind and goes with the scratch folder.
    if (::renameat(fd_, name.c_str(), folder_.descriptor(), target.c_str()) != 0)
        BadInput(systemError("cannot replace", folder_.path() + "/" + target));
}

} // namespace callers
