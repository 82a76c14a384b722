#pragma once
// LASTCALL.BBS as kestriva-callers keeps it. Every change is a read, change
// and write of the whole file under an exclusive lock (the lock file beside
// it): the new list is written under a fresh name of its own in the same
// folder, made durable and renamed over the old file. A door that has the
// file open keeps reading the version it opened, whole; a crash at any
// moment leaves the old file or the new one, never a torn one.
//
// The folder may be one that every node's user can write: nothing is
// opened through a link another user planted, the lock needs only read
// access, and the files made there get the list's own mode.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bbsfiles/LastCallRecord.h"

namespace callers {

using LastCallBytes = std::array<uint8_t, LastCallRecordSize>;

// The most records a change reads: what --keep keeps at most.
constexpr std::size_t MostChangedRecords = 1000000;
// How long a change waits for the lock another writer holds.
constexpr int LockWaitSeconds = 5;

struct CallerList {
    std::vector<LastCallRecord> records;
    std::vector<uint8_t> bytes;   // the whole records as they were read, one after another
    const uint8_t* recordBytes(std::size_t i) const { return bytes.data() + i * LastCallRecordSize; }
    // Bytes after the last whole record: never read, left out of a new file.
    std::size_t strayBytes = 0;
};

// The file's host path: --file as given (a Linux or DOS path), else the one
// the door finds under RA; a file not made yet under RA is LASTCALL.BBS.
std::string CallersFilePath(const std::string& fileOption);

// The list read a record at a time, as often as asked, from the file as it
// was opened; a file that does not exist is an empty list. Only a regular
// file is read (a directory, device or pipe is refused).
class CallerListReader {
public:
    explicit CallerListReader(std::string hostPath);
    ~CallerListReader();
    CallerListReader(const CallerListReader&) = delete;
    CallerListReader& operator=(const CallerListReader&) = delete;

    std::size_t recordCount() const { return recordCount_; }
    std::size_t strayBytes() const { return strayBytes_; }
    void forEach(const std::function<void(const LastCallRecord&, const LastCallBytes&)>& visit) const;
    // The whole records in one piece, as they are now.
    std::vector<uint8_t> wholeRecords() const;

private:
    // Reads up to size bytes at offset; fewer once the file ends (it may
    // have been cut short since it was opened).
    std::size_t readAt(uint8_t* into, std::size_t size, std::size_t offset) const;

    std::string path_;
    int descriptor_ = -1;
    std::size_t recordCount_ = 0;
    std::size_t strayBytes_ = 0;
};

// The whole list, for a change: at most MostChangedRecords of it.
CallerList ReadCallerList(const std::string& hostPath);

// Holds the exclusive lock for as long as it lives; refuses a list that
// may not be written (read-only, or not a regular file).
class LockedCallersFile {
public:
    explicit LockedCallersFile(std::string hostPath);
    ~LockedCallersFile();
    LockedCallersFile(const LockedCallersFile&) = delete;
    LockedCallersFile& operator=(const LockedCallersFile&) = delete;

    CallerList read() const { return ReadCallerList(path_); }
    // Replaces the file with these records: the ones of the list as read
    // that are unchanged keep their bytes as they were (bytes after a text
    // are no part of it, and a record a command did not name is not
    // rewritten); new and changed ones are encoded. The records may be the
    // read list's own, changed in place: its bytes are what was read.
    void write(const CallerList& read, const std::vector<LastCallRecord>& records) const;

private:
    std::string path_;
    int lock_ = -1;
};

} // namespace callers
