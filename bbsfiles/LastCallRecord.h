#pragma once
// One record of the BBS's last-callers file, LASTCALL.BBS: 118 bytes, packed,
// little-endian, texts in code page 437 as a length byte and their capacity.
// The file is these records one after another, with no header. The door
// reads it; kestriva-callers writes it for boards that write none. Here it
// is bytes in, fields out and back.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bbsfiles {

constexpr std::size_t LastCallRecordSize = 118;

// The capacities of the text fields.
constexpr std::size_t LastCallNameCapacity = 35;
constexpr std::size_t LastCallCityCapacity = 25;
constexpr std::size_t LastCallTimeCapacity = 5;

// Attribute: 0 an ordinary entry, 1 a hidden caller.
constexpr uint8_t LastCallHiddenAttribute = 1;

struct LastCallRecord {
    uint8_t LineNumber = 0;
    std::string UserName;     // at most 35
    std::string Handle;       // at most 35
    std::string City;         // at most 25
    uint16_t ConnectSpeed = 0;   // 0 a local call
    int32_t TimesCalled = 0;
    std::string LogonTime;    // at most 5, "HH:MM"
    std::string LogoffTime;   // at most 5, "HH:MM"
    uint8_t Attribute = 0;

    bool operator==(const LastCallRecord&) const = default;
};

LastCallRecord DecodeLastCallRecord(const uint8_t* bytes);
// The 118 bytes of a record as the BBS writes them (texts cut to their
// capacity, the bytes after them zero).
std::array<uint8_t, LastCallRecordSize> EncodeLastCallRecord(const LastCallRecord& record);
// Whether the record's bytes decode to this record, told without decoding
// them; and a hash of a record that is the same for its bytes.
bool LastCallBytesHold(const uint8_t* bytes, const LastCallRecord& record);
std::size_t LastCallRecordHash(const LastCallRecord& record);
std::size_t LastCallBytesHash(const uint8_t* bytes);

// The file name the door looks for under the directory named by RA.
std::string LastCallersFileName(std::string_view remoteAccessDirectory);

// Text typed by other callers, made safe to draw: every control byte (DEL
// and the 8-bit CSI 9Bh included) becomes a visible '?' in the same column,
// so that no caller can send a terminal control to everyone who views the
// list. The other bytes from 80h up are code page 437 letters and stay.
std::string HarmlessCallerText(std::string_view text);

} // namespace bbsfiles

// The door and the tools name the record and its rules as their own.
using bbsfiles::DecodeLastCallRecord;
using bbsfiles::EncodeLastCallRecord;
using bbsfiles::HarmlessCallerText;
using bbsfiles::LastCallBytesHash;
using bbsfiles::LastCallBytesHold;
using bbsfiles::LastCallRecordHash;
using bbsfiles::LastCallCityCapacity;
using bbsfiles::LastCallersFileName;
using bbsfiles::LastCallHiddenAttribute;
using bbsfiles::LastCallNameCapacity;
using bbsfiles::LastCallRecord;
using bbsfiles::LastCallRecordSize;
using bbsfiles::LastCallTimeCapacity;
