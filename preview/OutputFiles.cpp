/*
 * Buffers each output and writes it to a temporary file in the target's directory. commit() works
 * in two passes: it first writes out, sets the mode of and closes every file, and starts renaming
 * only when that went well. The first error stays in problem_ and stops further writing, so
 * callers may go on appending and look at the result once. discard() is the common cleanup for
 * success, failure and destruction.
 */
#include "preview/OutputFiles.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace preview {
namespace {

// The stream arrives in small pieces; they go to the file in larger ones.
constexpr std::size_t BufferSize = 1 << 16;

} // namespace

OutputFiles::~OutputFiles() { discard(); }

std::size_t OutputFiles::start(const std::string& path)
{
    Pending file;
    file.path = path;
    std::string pattern = path + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // After an earlier failure no file is made, but the entry is still added, so the returned
    // number stays valid for append().
    if (problem_.empty()) {
        file.descriptor = ::mkstemp(name.data());
        if (file.descriptor < 0)
            fail(file, errno);
        else
            file.fresh = name.data();
    }
    files_.push_back(file);
    return files_.size() - 1;
}

void OutputFiles::append(std::size_t index, std::string_view bytes)
{
    Pending& file = files_.at(index);
    file.buffer += bytes;
    if (file.buffer.size() >= BufferSize)
        write(file);
}

void OutputFiles::write(Pending& file)
{
    std::string_view bytes = file.buffer;
    // A write may take only part of the bytes; the loop goes on with the rest, and repeats a call
    // that a signal interrupted.
    while (problem_.empty() && !bytes.empty()) {
        ssize_t wrote = ::write(file.descriptor, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            fail(file, wrote < 0 ? errno : EIO);
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    // Emptied after a failure too, so that output nobody can store does not pile up in memory.
    file.buffer.clear();
}

bool OutputFiles::commit()
{
    // mkstemp makes a file for its owner only; an output is for everyone
    // the umask lets read it.
    mode_t mask = ::umask(0);
    ::umask(mask);
    for (Pending& file : files_) {
        struct stat target {};
        if (!problem_.empty())
            break;
        write(file);
        if (!problem_.empty())
            break;
        // A directory in the target's place is found here, before any rename. The mode is what a
        // plain create would give: with umask 022, 0666 becomes 0644.
        if (::stat(file.path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
            fail(file, EISDIR);
        else if (::fchmod(file.descriptor, 0666 & ~mask) != 0)
            fail(file, errno);
        else if (::close(file.descriptor) != 0)
            fail(file, errno);
        file.descriptor = -1;
    }
    if (!problem_.empty()) {
        discard();
        return false;
    }
    for (Pending& file : files_) {
        if (problem_.empty() && ::rename(file.fresh.c_str(), file.path.c_str()) != 0)
            fail(file, errno);
        else if (problem_.empty())
            file.fresh.clear();
    }
    bool committed = problem_.empty();
    // After success the fresh names are empty, so this unlinks nothing; it does empty the list,
    // and paths() with it.
    discard();
    return committed;
}

void OutputFiles::discard()
{
    for (Pending& file : files_) {
        if (file.descriptor >= 0)
            ::close(file.descriptor);
        if (!file.fresh.empty())
            ::unlink(file.fresh.c_str());
    }
    files_.clear();
}

std::vector<std::string> OutputFiles::paths() const
{
    std::vector<std::string> paths;
    for (const Pending& file : files_)
        paths.push_back(file.path);
    return paths;
}

void OutputFiles::fail(const Pending& file, int error)
{
    if (problem_.empty())
        problem_ = "cannot write " + file.path + ": " + std::strerror(error);
}

} // namespace preview
