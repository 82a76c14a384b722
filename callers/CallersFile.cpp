#include "callers/CallersFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "bbsfiles/DosNames.h"
#include "callers/CallersError.h"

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

std::size_t recordHash(const LastCallRecord& r)
{
    std::hash<std::string> text;
    std::size_t h = text(r.UserName);
    for (std::size_t part : {text(r.Handle), text(r.City), text(r.LogonTime), text(r.LogoffTime),
                             std::size_t{r.LineNumber}, std::size_t{r.ConnectSpeed},
                             static_cast<std::size_t>(static_cast<uint32_t>(r.TimesCalled)), std::size_t{r.Attribute}})
        h = h * 1000003 ^ part;
    return h;
}

// The records of the list as read, found by their value: each group of
// equal hashes in the order of the list, with how far it has been used.
class ReadRecords {
public:
    explicit ReadRecords(const std::vector<LastCallRecord>& records) : records_(records) {}

    // The first record equal to this one at or after next, if any.
    std::optional<std::size_t> find(const LastCallRecord& record, std::size_t next)
    {
        if (next < records_.size() && records_[next] == record)
            return next;
        if (places_.empty() && !records_.empty())
            index();
        std::size_t hash = recordHash(record);
        auto group = std::lower_bound(places_.begin(), places_.end(), std::make_pair(hash, std::size_t{0}));
        if (group == places_.end() || group->first != hash)
            return std::nullopt;
        // The list is matched in order: what lies before next never matches again.
        std::size_t& used = used_[static_cast<std::size_t>(group - places_.begin())];
        auto place = group + static_cast<std::ptrdiff_t>(used);
        for (; place != places_.end() && place->first == hash && place->second < next; ++place)
            ++used;
        for (; place != places_.end() && place->first == hash; ++place)
            if (records_[place->second] == record)
                return place->second;
        return std::nullopt;
    }

private:
    void index()
    {
        places_.reserve(records_.size());
        for (std::size_t i = 0; i < records_.size(); ++i)
            places_.emplace_back(recordHash(records_[i]), i);
        std::sort(places_.begin(), places_.end());
        used_.assign(places_.size(), 0);
    }

    const std::vector<LastCallRecord>& records_;
    std::vector<std::pair<std::size_t, std::size_t>> places_;   // (hash, place), sorted
    std::vector<std::size_t> used_;   // at a group's first entry: its entries passed
};

// No command reorders the records it keeps, so each unchanged one is the
// first equal record of the list as read past the ones already matched.
std::vector<uint8_t> fileBytes(const CallerList& read, const std::vector<LastCallRecord>& records)
{
    ReadRecords kept(read.records);
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * LastCallRecordSize);
    std::size_t next = 0;
    for (const LastCallRecord& record : records) {
        if (std::optional<std::size_t> found = kept.find(record, next)) {
            next = *found + 1;
            bytes.insert(bytes.end(), read.bytes[*found].begin(), read.bytes[*found].end());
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
        return bbsfiles::LinuxPath(fileOption);
    const char* raSetting = std::getenv("RA");
    std::string ra = raSetting ? raSetting : "";
    if (ra.empty())
        UsageError("RA is not set: name the last-callers file with --file PATH");
    std::string path = bbsfiles::LinuxPath(LastCallersFileName(ra));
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
    struct stat info{};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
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
    list.records.reserve(whole);
    list.bytes.reserve(whole);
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
