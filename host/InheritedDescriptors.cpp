/*
 * Takes a snapshot of the open descriptors that lack close-on-exec and answers later questions
 * from it. The snapshot is file-wide state, so it must be taken before the program opens
 * descriptors that could be mistaken for inherited ones. Membership tests and renumbering read
 * that sorted list; the connection check ignores it and asks the kernel about the descriptor as it
 * is now.
 */
#include "host/InheritedDescriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace host {
namespace {

// Where /proc is missing, the descriptors below this are asked one by one.
constexpr int DescriptorsAskedWithoutProc = 1024;

// Kept apart from the list, since an empty list after a note means nothing was inherited.
bool noted = false;
std::vector<int> inherited;   // ascending

bool isOpen(int descriptor) { return descriptor >= 0 && ::fcntl(descriptor, F_GETFD) >= 0; }

bool survivesExec(int descriptor)
{
    int flags = ::fcntl(descriptor, F_GETFD);
    return flags >= 0 && !(flags & FD_CLOEXEC);
}

std::vector<int> openDescriptors()
{
    std::vector<int> found;
    DIR* directory = ::opendir("/proc/self/fd");
    if (!directory) {
        for (int descriptor = 0; descriptor < DescriptorsAskedWithoutProc; ++descriptor)
            if (isOpen(descriptor))
                found.push_back(descriptor);
        return found;
    }
    // The listing includes the directory stream's own descriptor, which is closed below.
    const int own = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
        char* end = nullptr;
        long number = std::strtol(entry->d_name, &end, 10);
        // The end checks drop "." and "..", which are not numbers.
        if (end != entry->d_name && *end == '\0' && number != own)
            found.push_back(static_cast<int>(number));
    }
    ::closedir(directory);
    // readdir promises no order, but the binary search and back() as the highest number need one.
    std::sort(found.begin(), found.end());
    return found;
}

bool openForReadingAndWriting(int descriptor)
{
    int flags = ::fcntl(descriptor, F_GETFL);
    // The access mode is a value under a mask, not separate bits, hence the comparison.
    return flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
}

std::string socketProblem(int descriptor)
{
    int listening = 0;
    socklen_t length = sizeof listening;
    // Asked first because a listening socket has no peer either and would get the vaguer answer.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening)
        return "a listening socket";
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return "a socket that is not connected";
    return {};
}

} // namespace

void NoteInheritedDescriptors()
{
    inherited.clear();
    for (int descriptor : openDescriptors())
        if (survivesExec(descriptor))
            inherited.push_back(descriptor);
    noted = true;
}

bool IsInheritedDescriptor(int descriptor)
{
    if (!noted)
        return isOpen(descriptor);
    return std::binary_search(inherited.begin(), inherited.end(), descriptor);
}

int AboveInheritedDescriptors(int descriptor)
{
    if (descriptor < 0 || inherited.empty() || descriptor > inherited.back())
        return descriptor;
    // With 0, 1, 2 and 7 inherited, descriptor 5 becomes the lowest free number from 8 up.
    int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, inherited.back() + 1);
    if (moved < 0)
        return descriptor;
    ::close(descriptor);
    return moved;
}

std::string ConnectionProblem(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return "not an open descriptor";
    if (S_ISDIR(info.st_mode))
        return "a directory";
    if (S_ISREG(info.st_mode))
        return "a file";
    if (S_ISFIFO(info.st_mode))
        return "one end of a pipe";
    if (S_ISSOCK(info.st_mode))
        return socketProblem(descriptor);
    if (!::isatty(descriptor))
        return "a device that is not a terminal";
    if (!openForReadingAndWriting(descriptor))
        return "a terminal open one way only";
    return {};
}

} // namespace host
