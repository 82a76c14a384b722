#pragma once
// The last-callers file of the BBS: records of 118 bytes, read in order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/DosFile.h"

constexpr std::size_t LastCallRecordSize = 118;

struct LastCallRecord {
    uint8_t LineNumber = 0;
    std::string UserName;     // at most 35
    std::string Handle;       // at most 35
    std::string City;         // at most 25
    uint16_t ConnectSpeed = 0;
    int32_t TimesCalled = 0;
    std::string LogonTime;    // at most 5
    std::string LogoffTime;   // at most 5
    uint8_t Attribute = 0;
};

LastCallRecord DecodeLastCallRecord(const uint8_t* bytes);
// The 118 bytes of a record as the BBS writes them (texts cut to their
// capacity, the bytes after them zero); for tools and tests.
std::array<uint8_t, LastCallRecordSize> EncodeLastCallRecord(const LastCallRecord& record);

// The file name the door looks for under the directory named by RA.
std::string LastCallersFileName(std::string_view remoteAccessDirectory);

class LastCallersFile {
public:
    // Opens the file; ends the program with an I/O error report when it
    // cannot be opened, followed by the lines whenMissing.
    void open(std::string_view dosName, const std::vector<std::string>& whenMissing = {});
    // Records are read as far as the file was long at open.
    bool recordsLeft() const { return nextRecord_ < recordCount_; }
    // Whether the next record is still there now: the BBS of another node
    // may have cut the file down since it was opened.
    bool nextRecordStillThere();
    // Reads the next record; a read error ends the program the same way.
    // A record that is no longer there (the file shrank) is no error: the
    // file then ends here, and nothing comes back.
    std::optional<LastCallRecord> readNext();

private:
    pc::DosFile file_;
    std::string name_;
    uint64_t recordCount_ = 0;
    uint64_t nextRecord_ = 0;
};

// Text typed by other callers, made safe to draw: every control byte becomes
// a visible '?' in the same column, so that no caller can send a terminal
// control to everyone who views the list.
std::string HarmlessCallerText(std::string_view text);
