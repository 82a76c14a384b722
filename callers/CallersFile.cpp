#include "callers/CallersFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "bbsfiles/DosNames.h"
#include "callers/CallersError.h"

namespace callers {
namespace {

constexpr const char* LockSuffix = ".lock";
// The new list's fresh name: the list's name, this, and six random letters.
constexpr const char* NewFileInfix = ".new-";
constexpr const char* NewFileLetters = "XXXXXX";
constexpr const char* NewFileName = "LASTCALL.BBS";
constexpr std::size_t ReadPieceRecords = 512;
constexpr std::size_t WritePieceRecords = 8192;
constexpr auto LockRetryPause = std::chrono::milliseconds(10);
constexpr mode_t ReadWriteBits = 0666;
constexpr mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Reads errno, so call it before anything that may change errno.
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
    // "LASTCALL.BBS" gives "." and "/LASTCALL.BBS" gives "/", so the result can be opened as a
    // folder in both cases.
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

[[noreturn]] void notARegularFile(const std::string& path)
{
    BadInput(path + " is not a regular file (a directory, a device or a pipe)");
}

void writeAll(int fd, const uint8_t* bytes, std::size_t count, const std::string& path)
{
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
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
    // By now the rename has been done, so a folder that cannot be opened is not reported as a
    // failure.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

mode_t umaskNow()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The mode of the files made beside the list: the list's own, else what a
// file made now would get.
mode_t listMode(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0)
        return info.st_mode & ReadWriteBits;
    return ReadWriteBits & ~umaskNow();
}

// A device, pipe or folder under the list's name gets no lock file and no
// new list beside it.
void refuseIrregular(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        notARegularFile(path);
}

// A list that may not be written is left as it is, as the door's own file
// layer refuses to write a read-only file.
void refuseUnwritable(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return;
        BadInput(systemError("cannot read", path));
    }
    refuseIrregular(path);
    if ((info.st_mode & WriteBits) == 0)
        BadInput(path + " is read-only (mode " + octal(info.st_mode) + "); nothing was changed");
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        BadInput(systemError("may not change", path) + "; nothing was changed");
}

// The lock file, opened for reading only (a lock needs no more, so the
// node users who share the list share it whatever its owner); a link or
// anything but a regular file there is refused. One this call makes gets
// the list's mode.
int openLock(const std::string& lockPath, mode_t mode)
{
    for (;;) {
        int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd >= 0 && ::fchmod(fd, mode) != 0) {
                int error = errno;
                ::close(fd);
                errno = error;
                fd = -1;
            }
        }
        if (fd < 0)
            BadInput(systemError("cannot open the lock file", lockPath));
        struct stat info{};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            notARegularFile(lockPath);
        }
        return fd;
    }
}

// Waits a few seconds at most: a holder that stopped must not stop every
// other node's door with it.
void takeLock(int fd, const std::string& lockPath)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(LockWaitSeconds);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            BadInput(systemError("cannot lock", lockPath));
        if (std::chrono::steady_clock::now() >= deadline)
            BadInput(lockPath + ": another kestriva-callers has held the lock for " + std::to_string(LockWaitSeconds) +
                     " seconds (stopped, or hung?); nothing was changed");
        std::this_thread::sleep_for(LockRetryPause);
    }
}

// Fresh names a writer that was killed left: only the lock's holder makes
// them, so under the lock every one is stale.
void removeStaleNewFiles(const std::string& path)
{
    std::string prefix = baseNameOf(path) + NewFileInfix;
    std::size_t length = prefix.size() + std::strlen(NewFileLetters);
    DIR* folder = ::opendir(folderOf(path).c_str());
    if (!folder)
        return;
    while (dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name.size() == length && name.compare(0, prefix.size(), prefix) == 0)
            ::unlinkat(::dirfd(folder), name.c_str(), 0);
    }
    ::closedir(folder);
}

// A fresh file of its own beside the list, made exclusive (never a name
// that is there, nor a link), with the mode set on its descriptor.
int makeNewFile(const std::string& path, mode_t mode, std::string& newPath)
{
    std::string pattern = path + NewFileInfix + NewFileLetters;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        BadInput(systemError("cannot write", pattern));
    newPath = name.data();
    if (::fchmod(fd, mode) != 0) {
        std::string message = systemError("cannot write", newPath);
        ::close(fd);
        ::unlink(newPath.c_str());
        BadInput(message);
    }
    return fd;
}

// The records of the list as read, found by their value: each group of
// equal hashes in the order of the list, with how far it has been used.
// They are compared with their bytes as read, never decoded again.
class ReadRecords {
public:
    explicit ReadRecords(const CallerList& read) : read_(read), count_(read.bytes.size() / LastCallRecordSize) {}

    // The first record equal to this one at or after next, if any.
    std::optional<std::size_t> find(const LastCallRecord& record, std::size_t next)
    {
        // A record dropped or moved leaves the next one's place to it.
        for (std::size_t place = next; place < count_ && place < next + 2; ++place)
            if (LastCallBytesHold(read_.recordBytes(place), record))
                return place;
        if (next + 2 >= count_)
            return std::nullopt;
        if (places_.empty())
            index();
        std::size_t hash = LastCallRecordHash(record);
        auto group = std::lower_bound(places_.begin(), places_.end(), std::make_pair(hash, std::size_t{0}));
        if (group == places_.end() || group->first != hash)
            return std::nullopt;
        // The list is matched in order: what lies before next never matches again.
        std::size_t& used = used_[static_cast<std::size_t>(group - places_.begin())];
        auto place = group + static_cast<std::ptrdiff_t>(used);
        for (; place != places_.end() && place->first == hash && place->second < next; ++place)
            ++used;
        for (; place != places_.end() && place->first == hash; ++place)
            if (LastCallBytesHold(read_.recordBytes(place->second), record))
                return place->second;
        return std::nullopt;
    }

private:
    void index()
    {
        places_.reserve(count_);
        for (std::size_t i = 0; i < count_; ++i)
            places_.emplace_back(LastCallBytesHash(read_.recordBytes(i)), i);
        std::sort(places_.begin(), places_.end());
        used_.assign(places_.size(), 0);
    }

    const CallerList& read_;
    std::size_t count_;
    std::vector<std::pair<std::size_t, std::size_t>> places_;   // (hash, place), sorted
    std::vector<std::size_t> used_;   // at a group's first entry: its entries passed
};

// The new file's bytes, written a piece at a time. No command reorders
// records, so the unchanged ones are found in the list as read, in order,
// past the ones already matched.
void writeRecords(int fd, const std::string& newPath, const CallerList& read, const std::vector<LastCallRecord>& records)
{
    ReadRecords kept(read);
    std::vector<uint8_t> piece;
    piece.reserve(WritePieceRecords * LastCallRecordSize);
    std::size_t next = 0;
    for (const LastCallRecord& record : records) {
        if (std::optional<std::size_t> found = kept.find(record, next)) {
            next = *found + 1;
            piece.insert(piece.end(), read.recordBytes(*found), read.recordBytes(*found) + LastCallRecordSize);
        } else {
            LastCallBytes encoded = EncodeLastCallRecord(record);
            piece.insert(piece.end(), encoded.begin(), encoded.end());
        }
        if (piece.size() >= WritePieceRecords * LastCallRecordSize) {
            writeAll(fd, piece.data(), piece.size(), newPath);
            piece.clear();
        }
    }
    writeAll(fd, piece.data(), piece.size(), newPath);
}

} // namespace

std::string CallersFilePath(const std::string& fileOption)
{
    if (!fileOption.empty())
        return bbsfiles::LinuxPath(fileOption);
    const char* raSetting = std::getenv("RA");
    std::string ra = raSetting ? raSetting : "";
    if (ra.empty())
        UsageError("RA is not set: name the last-callers file with --file PATH");
    std::string path = bbsfiles::LinuxPath(LastCallersFileName(ra));
    struct stat folder {};
    if (::stat(folderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        BadInput("RA names the folder " + folderOf(path) +
                 ", which does not exist: create it, or set RA to the folder of the BBS's LASTCALL.BBS");
    if (!exists(path))
        path = folderOf(path) + "/" + NewFileName;
    return path;
}

CallerListReader::CallerListReader(std::string hostPath) : path_(std::move(hostPath))
{
    // Without waiting: a pipe planted under the list's name is refused,
    // not waited on.
    descriptor_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0) {
        if (errno == ENOENT)
            return;
        BadInput(systemError("cannot read", path_));
    }
    struct stat info{};
    if (::fstat(descriptor_, &info) != 0) {
        std::string message = systemError("cannot read", path_);
        ::close(descriptor_);
        BadInput(message);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor_);
        notARegularFile(path_);
    }
    auto size = static_cast<std::size_t>(info.st_size);
    recordCount_ = size / LastCallRecordSize;
    strayBytes_ = size % LastCallRecordSize;
}

CallerListReader::~CallerListReader()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void CallerListReader::forEach(const std::function<void(const LastCallRecord&, const LastCallBytes&)>& visit) const
{
    std::vector<uint8_t> piece(ReadPieceRecords * LastCallRecordSize);
    LastCallBytes bytes{};
    for (std::size_t next = 0; next < recordCount_;) {
        std::size_t records = std::min(ReadPieceRecords, recordCount_ - next);
        std::size_t wanted = records * LastCallRecordSize;
        if (readAt(piece.data(), wanted, next * LastCallRecordSize) < wanted)
            return;   // cut short since it was opened: the list ends here
        for (std::size_t i = 0; i < records; ++i) {
            const uint8_t* record = piece.data() + i * LastCallRecordSize;
            std::copy_n(record, LastCallRecordSize, bytes.begin());
            visit(DecodeLastCallRecord(record), bytes);
        }
        next += records;
    }
}

std::vector<uint8_t> CallerListReader::wholeRecords() const
{
    std::vector<uint8_t> bytes(recordCount_ * LastCallRecordSize);
    std::size_t got = readAt(bytes.data(), bytes.size(), 0);
    bytes.resize(got - got % LastCallRecordSize);
    return bytes;
}

std::size_t CallerListReader::readAt(uint8_t* into, std::size_t size, std::size_t offset) const
{
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(descriptor_, into + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            BadInput(systemError("cannot read", path_));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

CallerList ReadCallerList(const std::string& hostPath)
{
    CallerListReader reader(hostPath);
    if (reader.recordCount() > MostChangedRecords)
        BadInput(hostPath + " holds " + std::to_string(reader.recordCount()) + " records, more than the " +
                 std::to_string(MostChangedRecords) + " kestriva-callers keeps; nothing was changed");
    CallerList list;
    list.bytes = reader.wholeRecords();
    std::size_t count = list.bytes.size() / LastCallRecordSize;
    // Room for the call add appends, so that the list is not moved for it.
    list.records.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i)
        list.records.push_back(DecodeLastCallRecord(list.recordBytes(i)));
    list.strayBytes = reader.strayBytes();
    return list;
}

LockedCallersFile::LockedCallersFile(std::string hostPath) : path_(std::move(hostPath))
{
    std::string lockPath = path_ + LockSuffix;
    refuseIrregular(path_);
    lock_ = openLock(lockPath, listMode(path_));
    try {
        takeLock(lock_, lockPath);
        refuseUnwritable(path_);
    } catch (...) {
        ::close(lock_);
        throw;
    }
    removeStaleNewFiles(path_);
}

// Closing the descriptor releases the lock. The lock file stays: if it were deleted, a waiting
// process and a newcomer could each lock a different file.
LockedCallersFile::~LockedCallersFile() { ::close(lock_); }

void LockedCallersFile::write(const CallerList& read, const std::vector<LastCallRecord>& records) const
{
    std::string newPath;
    int fd = makeNewFile(path_, listMode(path_), newPath);
    try {
        writeRecords(fd, newPath, read, records);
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
