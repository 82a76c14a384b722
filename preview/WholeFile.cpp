/*
 * Writes the bytes to a temporary file in the target's directory, so that the rename stays on one
 * file system, and carries the first error past the later steps to the end.
 */
#include "preview/WholeFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace preview {

std::string WriteWholeFile(const std::string& path, std::string_view bytes)
{
    std::string pattern = path + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return "cannot write " + path + ": " + std::strerror(errno);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as an I/O error, as the loop might otherwise never end.
        if (wrote <= 0) {
            error = wrote < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // mkstemp makes the file for its owner only; a picture is for everyone
    // the umask lets read it.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 the file gets mode 0644.
    if (!error && ::fchmod(fd, 0666 & ~mask) != 0)
        error = errno;
    // close can still report a failed write, so the rename waits for it.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(name.data(), path.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(name.data());
        return "cannot write " + path + ": " + std::strerror(error);
    }
    return {};
}

} // namespace preview
