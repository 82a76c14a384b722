#include "callers/CallersFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "callers/CallersError.h"
#include "dos/DosPath.h"
#include "dos/DosProcess.h"

namespace callers {
namespace {

constexpr const char* LockSuffix = ".lock";
constexpr const char* NewFileSuffix = ".new";
constexpr const char* NewFileName = "LASTCALL.BBS";

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

bool exists(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

std::string folderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void writeAll(int fd, const uint8_t* bytes, std::size_t count, const std::string& path)
{
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            BadInput(systemError("cannot write", path));
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// The folder's entry of the renamed file is made durable too.
void syncFolder(const std::string& path)
{
    int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// No command reorders records, so the unchanged ones are found in the list
// as read, in order, past the ones already matched.
std::vector<uint8_t> fileBytes(const CallerList& read, const std::vector<LastCallRecord>& records)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * LastCallRecordSize);
    std::size_t next = 0;
    for (const LastCallRecord& record : records) {
        auto found = std::find(read.records.begin() + static_cast<std::ptrdiff_t>(next), read.records.end(), record);
        if (found != read.records.end()) {
            next = static_cast<std::size_t>(found - read.records.begin());
            const LastCallBytes& kept = read.bytes[next++];
            bytes.insert(bytes.end(), kept.begin(), kept.end());
        } else {
            LastCallBytes encoded = EncodeLastCallRecord(record);
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        }
    }
    return bytes;
}

} // namespace

std::string CallersFilePath(const std::string& fileOption)
{
    if (!fileOption.empty())
        return pc::HostPath(fileOption);
    std::string ra = pc::GetEnv("RA");
    if (ra.empty())
        UsageError("RA is not set: name the last-callers file with --file PATH");
    std::string path = pc::HostPath(LastCallersFileName(ra));
    struct stat folder {};
    if (::stat(folderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        BadInput("RA names the folder " + folderOf(path) +
                 ", which does not exist: create it, or set RA to the folder of the BBS's LASTCALL.BBS");
    if (!exists(path))
        path = folderOf(path) + "/" + NewFileName;
    return path;
}

CallerList ReadCallerList(const std::string& hostPath)
{
    CallerList list;
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return list;
        BadInput(systemError("cannot read", hostPath));
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            BadInput(systemError("cannot read", hostPath));
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    std::size_t whole = bytes.size() / LastCallRecordSize;
    for (std::size_t i = 0; i < whole; ++i) {
        const uint8_t* record = bytes.data() + i * LastCallRecordSize;
        list.records.push_back(DecodeLastCallRecord(record));
        std::copy_n(record, LastCallRecordSize, list.bytes.emplace_back().begin());
    }
    list.strayBytes = bytes.size() % LastCallRecordSize;
    return list;
}

LockedCallersFile::LockedCallersFile(std::string hostPath) : path_(std::move(hostPath))
{
    std::string lockPath = path_ + LockSuffix;
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ < 0)
        BadInput(systemError("cannot open the lock file", lockPath));
    while (::flock(lock_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(lock_);
            BadInput(systemError("cannot lock", lockPath));
        }
    }
}

LockedCallersFile::~LockedCallersFile() { ::close(lock_); }

void LockedCallersFile::write(const CallerList& read, const std::vector<LastCallRecord>& records) const
{
    // Only the lock's holder writes the new file, so one fixed name serves;
    // one left by a writer that was killed is simply written over.
    std::string newPath = path_ + NewFileSuffix;
    int fd = ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        BadInput(systemError("cannot write", newPath));
    struct stat old{};
    if (::stat(path_.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    std::vector<uint8_t> bytes = fileBytes(read, records);
    try {
        writeAll(fd, bytes.data(), bytes.size(), newPath);
        if (::fsync(fd) != 0)
            BadInput(systemError("cannot write", newPath));
    } catch (...) {
        ::close(fd);
        ::unlink(newPath.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(newPath.c_str(), path_.c_str()) != 0) {
        std::string message = systemError("cannot replace", path_);
        ::unlink(newPath.c_str());
        BadInput(message);
    }
    syncFolder(path_);
}

} // namespace callers
