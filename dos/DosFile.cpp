/*
 * Opens, reads and writes host files under DOS names and turns errno values into DOS error codes.
 * Both classes open through openHostFile, which maps the name and refuses directories and, for
 * writing, read-only files. DosFile moves records by offset directly on the descriptor and reads
 * single bytes through the buffered stream; DosTextFile builds lines from next and peek, which
 * share the end mark ended_. The byte readers of both classes share one counter that spaces out
 * the signal checks.
 */
#include "dos/DosFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/Console.h"
#include "dos/DosPath.h"
#include "dos/DosProcess.h"
#include "host/InheritedDescriptors.h"
#include "machine/PendingSignal.h"
#include "machine/WorkCounters.h"

namespace dos {
namespace {

uint64_t bytesSinceSignalCheck = 0;

DosError fromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return DosError::FileNotFound;
    case ENOTDIR:
        return DosError::PathNotFound;
    case EMFILE:
    case ENFILE:
        return DosError::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
        return DosError::DiskFull;
    case EIO:
        return DosError::ReadFault;
    // Unlisted values, EACCES and EROFS among them, end here, so a failure is never reported as
    // None.
    default:
        return DosError::AccessDenied;
    }
}

bool isDirectory(const std::string& path)
{
    // A name that cannot be examined counts as no directory; the open that follows then finds the
    // exact error.
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// DOS refuses to open a file with the read-only attribute for writing,
// whoever asks. Root on Linux could write it anyway, so a regular file with
// no write permission bit at all stands for that attribute.
bool isReadOnlyFile(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Opened so that opening never blocks (a FIFO nobody writes), and left so:
// a read finding nothing there is the end of the file, never a wait.
std::FILE* openHostFile(std::string_view dosName, const char* mode, std::string& hostName, DosError& error)
{
    hostName = HostPath(dosName);
    // Relies on the plus sign standing second, as in "r+b"; "rb+" would be taken for read-only.
    bool forWriting = mode[1] == '+';
    // Linux lets a directory be opened for reading, so it has to be refused before the open.
    if (isDirectory(hostName) || (forWriting && isReadOnlyFile(hostName))) {
        error = DosError::AccessDenied;
        return nullptr;
    }
    int fd = host::AboveInheritedDescriptors(
        ::open(hostName.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC));
    std::FILE* file = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
    // errno is taken before the close below, which could overwrite it.
    error = file ? DosError::None : fromErrno(errno);
    if (!file && fd >= 0)
        ::close(fd);
    return file;
}

bool isDeviceFile(std::FILE* file)
{
    struct stat info{};
    return file && ::fstat(fileno(file), &info) == 0 && !S_ISREG(info.st_mode);
}

// A long read (a file that never ends, millions of records) still lets a
// signal end the program.
constexpr uint64_t BytesBetweenSignalChecks = 4096;

void checkSignalEvery(uint64_t& bytesSinceCheck)
{
    // Counts calls, whichever file they read: 4095 return here and the 4096th makes the check.
    if (++bytesSinceCheck < BytesBetweenSignalChecks)
        return;
    bytesSinceCheck = 0;
    pc::CheckPendingSignal();
}

} // namespace

const char* DosErrorText(DosError error)
{
    switch (error) {
    case DosError::None:
        return "no error";
    case DosError::FileNotFound:
        return "file not found";
    case DosError::PathNotFound:
        return "path not found";
    case DosError::TooManyOpenFiles:
        return "too many open files";
    case DosError::AccessDenied:
        return "file access denied";
    case DosError::ReadFault:
        return "read fault";
    case DosError::WriteFault:
        return "write fault";
    case DosError::DiskFull:
        return "disk write error";
    case DosError::ReadPastEnd:
        return "disk read error";
    }
    return "I/O error";
}

DosFile::~DosFile() { close(); }

DosError DosFile::open(std::string_view dosName, OpenMode mode)
{
    // An object holds one stream at most. After a failed open it holds none, though hostName_
    // already names the new file.
    close();
    DosError error = DosError::None;
    file_ = openHostFile(dosName, mode == OpenMode::ReadOnly ? "rb" : "r+b", hostName_, error);
    return error;
}

void DosFile::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

uint64_t DosFile::size() const
{
    // Writes go straight to the descriptor, so a record just added is counted at once. 0 can mean
    // an empty file or none open.
    struct stat info{};
    if (!file_ || ::fstat(fileno(file_), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool DosFile::isDevice() const { return isDeviceFile(file_); }

DosError DosFile::readAt(uint64_t offset, uint8_t* buffer, std::size_t count)
{
    if (!file_)
        return DosError::AccessDenied;
    pc::CheckPendingSignal();
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the file position alone, so record reads do not move readByte's place. A
        // short read is continued: after 100 of 128 bytes the next call asks for 28 at offset +
        // 100.
        ssize_t got = ::pread(fileno(file_), buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return DosError::ReadFault;
        }
        // The bytes before the end are already in the buffer by now, so a caller may find it
        // partly overwritten.
        if (got == 0)
            return DosError::ReadPastEnd;
        done += static_cast<std::size_t>(got);
    }
    return DosError::None;
}

DosError DosFile::writeAt(uint64_t offset, const uint8_t* buffer, std::size_t count)
{
    if (!file_)
        return DosError::AccessDenied;
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = ::pwrite(fileno(file_), buffer + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            // EBADF is what a write to a file opened ReadOnly gives.
            return errno == EBADF ? DosError::AccessDenied : fromErrno(errno);
        }
        done += static_cast<std::size_t>(put);
    }
    // EINVAL means the file is of a kind that cannot be synced, such as a pipe; the write still
    // counts as done.
    if (::fsync(fileno(file_)) != 0 && errno != EINVAL)
        return fromErrno(errno);
    return DosError::None;
}

int DosFile::readByte()
{
    if (!file_)
        return -1;
    checkSignalEvery(bytesSinceSignalCheck);
    // One thread: the stream's lock would be taken for every byte.
    int c = ::getc_unlocked(file_);
    if (c != EOF)
        ++pc::workCounters.fileBytesRead;   // the key test tells a file display from an idle loop by it
    return c == EOF ? -1 : c;
}

DosTextFile::~DosTextFile() { close(); }

DosError DosTextFile::open(std::string_view dosName)
{
    close();
    std::string hostName;
    DosError error = DosError::None;
    file_ = openHostFile(dosName, "rb", hostName, error);
    // Without this an object that had reached the end of one file would read the next as empty.
    ended_ = false;
    return error;
}

void DosTextFile::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

bool DosTextFile::isDevice() const { return isDeviceFile(file_); }

int DosTextFile::next()
{
    if (ended_ || !file_)
        return -1;
    checkSignalEvery(bytesSinceSignalCheck);
    // One thread: the stream's lock would be taken for every byte.
    int c = ::getc_unlocked(file_);
    // The end is remembered, so bytes behind a 26 are never returned, however often the caller
    // asks.
    if (c == EOF || c == 26) {
        ended_ = true;
        return -1;
    }
    return c;
}

int DosTextFile::peek()
{
    if (ended_ || !file_)
        return -1;
    // One thread: the stream's lock would be taken for every byte.
    int c = ::getc_unlocked(file_);
    if (c == EOF || c == 26) {
        ended_ = true;
        return -1;
    }
    // One pushed-back byte is all that stdio guarantees, and it is enough: peeking again reads
    // this same byte.
    std::ungetc(c, file_);
    return c;
}

bool DosTextFile::eof() { return peek() < 0; }

bool DosTextFile::readLine(std::string& line, std::size_t maxLength)
{
    line.clear();
    // Only an end before the first byte gives false. A last line without a line end is still
    // returned, and a lone line feed gives an empty line and true.
    int c = next();
    if (c < 0)
        return false;
    for (; c >= 0; c = next()) {
        if (c == '\n')
            return true;
        if (c == '\r') {
            // Takes CR LF as one line end; left unread, the LF would give an extra empty line.
            if (peek() == '\n')
                next();
            return true;
        }
        // Reading goes on past the limit: with maxLength 3, "abcdef" gives "abc" and the next call
        // starts on the following line.
        if (line.size() < maxLength)
            line.push_back(static_cast<char>(c));
    }
    return true;
}

bool DosFileExists(std::string_view dosName)
{
    // Tried by opening, so a directory or an unreadable file gives false; the destructor closes
    // the file.
    DosTextFile file;
    return file.open(dosName) == DosError::None;
}

bool DosDirectoryExists(std::string_view dosName)
{
    return isDirectory(HostPath(dosName));
}

void IoErrorHalt(std::string_view dosName, int dosErrorCode, std::string_view what,
                 const std::vector<std::string>& explanation)
{
    std::string line = "I/O error " + std::to_string(dosErrorCode) + " (" + std::string(what) +
                       ") on file " + std::string(dosName);
    console::WriteLn();
    console::WriteLn(line);
    pc::AddExitReport(line);
    for (const std::string& more : explanation)
        pc::AddExitReport(more);
    // The DOS code becomes the exit code, with 1 in place of 0 so that the end cannot look like
    // success.
    Halt(dosErrorCode != 0 ? dosErrorCode : 1);
}

} // namespace dos
