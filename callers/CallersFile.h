#pragma once
// LASTCALL.BBS as kestriva-callers keeps it. Every change is a read, change
// and write of the whole file under an exclusive lock (the lock file beside
// it): the new list is written under a temporary name in the same folder,
// made durable and renamed over the old file. A door that has the file open
// keeps reading the version it opened, whole; a crash at any moment leaves
// the old file or the new one, never a torn one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bbsfiles/LastCallRecord.h"

namespace callers {

using LastCallBytes = std::array<uint8_t, LastCallRecordSize>;

struct CallerList {
    std::vector<LastCallRecord> records;
    std::vector<LastCallBytes> bytes;   // each record as it was read
    // Bytes after the last whole record: never read, left out of a new file.
    std::size_t strayBytes = 0;
};

// The file's host path: --file as given (a Linux or DOS path), else the one
// the door finds under RA; a file not made yet under RA is LASTCALL.BBS.
std::string CallersFilePath(const std::string& fileOption);

// The list as it is now; a file that does not exist is an empty list.
CallerList ReadCallerList(const std::string& hostPath);

// Holds the exclusive lock for as long as it lives.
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
    // rewritten); new and changed ones are encoded.
    void write(const CallerList& read, const std::vector<LastCallRecord>& records) const;

private:
    std::string path_;
    int lock_ = -1;
};

} // namespace callers
