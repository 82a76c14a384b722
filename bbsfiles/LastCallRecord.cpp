/*
 * Converts a last-callers record between its 118 bytes and its fields, and compares or hashes the
 * bytes without building strings. The offsets below are the one description of the layout that
 * decoding, encoding, comparing and hashing share. Texts are read through textView, so they are
 * cut in the same way everywhere, and both hash functions end in hashOf, which is what makes a
 * record and its bytes hash alike. A new field has to be added to each of these paths.
 */
#include "bbsfiles/LastCallRecord.h"

#include <algorithm>
#include <functional>

#include "bbsfiles/DosNames.h"

namespace bbsfiles {
namespace {

// Where each field sits in the record.
constexpr std::size_t LineNumberOffset = 0;
// A text takes its capacity plus the length byte: the name at 1 takes 36 bytes, so the handle
// starts at 37 and the city at 73. The city's 26 bytes lead to 99, and the attribute at 117 is the
// last of the 118. Changing a capacity moves every offset after it.
constexpr std::size_t UserNameOffset = 1;
constexpr std::size_t HandleOffset = 37;
constexpr std::size_t CityOffset = 73;
constexpr std::size_t ConnectSpeedOffset = 99;
constexpr std::size_t TimesCalledOffset = 101;
constexpr std::size_t LogonTimeOffset = 105;
constexpr std::size_t LogoffTimeOffset = 111;
constexpr std::size_t AttributeOffset = 117;

constexpr char ControlByteSubstitute = '?';
constexpr uint8_t Delete = 127;
// The one-byte form of ESC [, honoured by terminals that take 8-bit controls.
constexpr uint8_t ControlSequenceIntroducer = 0x9B;

// Takes the byte unsigned: as a signed char, a letter from 80h up would be negative and count as
// below 32.
bool isControlByte(uint8_t byte) { return byte < 32 || byte == Delete || byte == ControlSequenceIntroducer; }


// The view points into the record's bytes and is valid only as long as they are. A length byte
// above the capacity is cut, so a name with length 200 reads as 35 characters and does not run
// into the next field.
std::string_view textView(const uint8_t* field, std::size_t capacity)
{
    std::size_t length = std::min<std::size_t>(field[0], capacity);
    return {reinterpret_cast<const char*>(field + 1), length};
}

std::string textField(const uint8_t* field, std::size_t capacity) { return std::string(textView(field, capacity)); }

// Low byte first: 80h 25h is 2580h, 9600.
uint16_t word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

int32_t longInt(const uint8_t* bytes)
{
    // Each byte is widened to unsigned before its shift, so a top byte from 80h up cannot overflow
    // a signed int; the outer cast brings the sign back, and four bytes FFh give -1.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

// Writes only the length byte and the text. The rest of the field keeps what it held, so the
// caller has to supply zeroed bytes.
void putTextField(uint8_t* field, std::size_t capacity, const std::string& text)
{
    std::size_t length = std::min(text.size(), capacity);
    field[0] = static_cast<uint8_t>(length);
    std::copy_n(text.begin(), length, field + 1);
}

// The count is at most 4, as a shift by 32 bits or more is undefined for this type.
void putLittleEndian(uint8_t* bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// Reads offsets 0 to 117, so the caller must supply at least LastCallRecordSize bytes. The texts
// are copied, and the record may outlive the buffer.
LastCallRecord DecodeLastCallRecord(const uint8_t* bytes)
{
    LastCallRecord record;
    record.LineNumber = bytes[LineNumberOffset];
    record.UserName = textField(bytes + UserNameOffset, LastCallNameCapacity);
    record.Handle = textField(bytes + HandleOffset, LastCallNameCapacity);
    record.City = textField(bytes + CityOffset, LastCallCityCapacity);
    record.ConnectSpeed = word(bytes + ConnectSpeedOffset);
    record.TimesCalled = longInt(bytes + TimesCalledOffset);
    record.LogonTime = textField(bytes + LogonTimeOffset, LastCallTimeCapacity);
    record.LogoffTime = textField(bytes + LogoffTimeOffset, LastCallTimeCapacity);
    record.Attribute = bytes[AttributeOffset];
    return record;
}

std::array<uint8_t, LastCallRecordSize> EncodeLastCallRecord(const LastCallRecord& record)
{
    // The braces zero the whole array, which putTextField relies on for the bytes behind a short
    // text.
    std::array<uint8_t, LastCallRecordSize> bytes{};
    bytes[LineNumberOffset] = record.LineNumber;
    putTextField(&bytes[UserNameOffset], LastCallNameCapacity, record.UserName);
    putTextField(&bytes[HandleOffset], LastCallNameCapacity, record.Handle);
    putTextField(&bytes[CityOffset], LastCallCityCapacity, record.City);
    putLittleEndian(&bytes[ConnectSpeedOffset], record.ConnectSpeed, 2);
    putLittleEndian(&bytes[TimesCalledOffset], static_cast<uint32_t>(record.TimesCalled), 4);
    putTextField(&bytes[LogonTimeOffset], LastCallTimeCapacity, record.LogonTime);
    putTextField(&bytes[LogoffTimeOffset], LastCallTimeCapacity, record.LogoffTime);
    bytes[AttributeOffset] = record.Attribute;
    return bytes;
}

// The fixed-size fields come first, so a difference there ends the comparison before the texts are
// looked at. Bytes behind a text's length are ignored. A record with a text over its capacity does
// not match even its own encoded bytes: 36 characters were stored as 35.
bool LastCallBytesHold(const uint8_t* bytes, const LastCallRecord& record)
{
    return bytes[LineNumberOffset] == record.LineNumber && bytes[AttributeOffset] == record.Attribute &&
           word(bytes + ConnectSpeedOffset) == record.ConnectSpeed &&
           longInt(bytes + TimesCalledOffset) == record.TimesCalled &&
           textView(bytes + UserNameOffset, LastCallNameCapacity) == record.UserName &&
           textView(bytes + HandleOffset, LastCallNameCapacity) == record.Handle &&
           textView(bytes + CityOffset, LastCallCityCapacity) == record.City &&
           textView(bytes + LogonTimeOffset, LastCallTimeCapacity) == record.LogonTime &&
           textView(bytes + LogoffTimeOffset, LastCallTimeCapacity) == record.LogoffTime;
}

namespace {

// Multiplying before each exclusive-or makes the order count, so that a name and a handle
// exchanged normally hash differently. Several neighbouring parameters share a type, and the
// compiler will not notice two of them swapped in one caller, which would break the match between
// record and bytes. The standard promises equal std::hash results only within one run, so the
// value is not one to store in a file.
std::size_t hashOf(std::string_view userName, std::string_view handle, std::string_view city, uint16_t speed,
                   int32_t timesCalled, std::string_view logon, std::string_view logoff, uint8_t lineNumber,
                   uint8_t attribute)
{
    std::hash<std::string_view> text;
    std::size_t h = text(userName);
    for (std::size_t part : {text(handle), text(city), text(logon), text(logoff), std::size_t{lineNumber},
                             std::size_t{speed}, static_cast<std::size_t>(static_cast<uint32_t>(timesCalled)),
                             std::size_t{attribute}})
        h = h * 1000003 ^ part;
    return h;
}

} // namespace

std::size_t LastCallRecordHash(const LastCallRecord& r)
{
    return hashOf(r.UserName, r.Handle, r.City, r.ConnectSpeed, r.TimesCalled, r.LogonTime, r.LogoffTime,
                  r.LineNumber, r.Attribute);
}

// Equals LastCallRecordHash for the decoded record; for a record with a text over its capacity the
// two can differ, since the bytes hold the cut text.
std::size_t LastCallBytesHash(const uint8_t* bytes)
{
    return hashOf(textView(bytes + UserNameOffset, LastCallNameCapacity),
                  textView(bytes + HandleOffset, LastCallNameCapacity),
                  textView(bytes + CityOffset, LastCallCityCapacity), word(bytes + ConnectSpeedOffset),
                  longInt(bytes + TimesCalledOffset), textView(bytes + LogonTimeOffset, LastCallTimeCapacity),
                  textView(bytes + LogoffTimeOffset, LastCallTimeCapacity), bytes[LineNumberOffset],
                  bytes[AttributeOffset]);
}

std::string LastCallersFileName(std::string_view remoteAccessDirectory)
{
    // A Linux directory is joined with "/" (once, after a closing "/");
    // a DOS one with the backslash, as written.
    if (JoiningSeparator(remoteAccessDirectory) == '/')
        return std::string(remoteAccessDirectory) + (EndsWithSeparator(remoteAccessDirectory) ? "" : "/") +
               "LASTCALL.bbs";
    return std::string(remoteAccessDirectory) + "\\LASTCALL.bbs";
}

std::string HarmlessCallerText(std::string_view text)
{
    std::string safe(text);
    // Tab, CR and LF are below 32 and become '?' as well, so the result stays on one line. ESC [2J
    // comes out as ?[2J, which a terminal shows as plain text.
    for (char& c : safe) {
        if (isControlByte(static_cast<uint8_t>(c)))
            c = ControlByteSubstitute;
    }
    return safe;
}

} // namespace bbsfiles
