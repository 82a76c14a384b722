#include "door/LastCallersFile.h"

#include <algorithm>

#include "pc/DosPath.h"
#include "pc/DosProcess.h"

namespace {

constexpr char ControlByteSubstitute = '?';

std::string textField(const uint8_t* field, std::size_t capacity)
{
    std::size_t length = std::min<std::size_t>(field[0], capacity);
    return std::string(reinterpret_cast<const char*>(field + 1), length);
}

uint16_t word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

int32_t longInt(const uint8_t* bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

void putTextField(uint8_t* field, std::size_t capacity, const std::string& text)
{
    std::size_t length = std::min(text.size(), capacity);
    field[0] = static_cast<uint8_t>(length);
    std::copy_n(text.begin(), length, field + 1);
}

void putLittleEndian(uint8_t* bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

[[noreturn]] void reportIoError(const std::string& name, pc::DosError error,
                               const std::vector<std::string>& explanation = {})
{
    pc::IoErrorHalt(name, static_cast<int>(error), pc::DosErrorText(error), explanation);
}

} // namespace

LastCallRecord DecodeLastCallRecord(const uint8_t* bytes)
{
    LastCallRecord record;
    record.LineNumber = bytes[0];
    record.UserName = textField(bytes + 1, 35);
    record.Handle = textField(bytes + 37, 35);
    record.City = textField(bytes + 73, 25);
    record.ConnectSpeed = word(bytes + 99);
    record.TimesCalled = longInt(bytes + 101);
    record.LogonTime = textField(bytes + 105, 5);
    record.LogoffTime = textField(bytes + 111, 5);
    record.Attribute = bytes[117];
    return record;
}

std::array<uint8_t, LastCallRecordSize> EncodeLastCallRecord(const LastCallRecord& record)
{
    std::array<uint8_t, LastCallRecordSize> bytes{};
    bytes[0] = record.LineNumber;
    putTextField(&bytes[1], 35, record.UserName);
    putTextField(&bytes[37], 35, record.Handle);
    putTextField(&bytes[73], 25, record.City);
    putLittleEndian(&bytes[99], record.ConnectSpeed, 2);
    putLittleEndian(&bytes[101], static_cast<uint32_t>(record.TimesCalled), 4);
    putTextField(&bytes[105], 5, record.LogonTime);
    putTextField(&bytes[111], 5, record.LogoffTime);
    bytes[117] = record.Attribute;
    return bytes;
}

std::string LastCallersFileName(std::string_view remoteAccessDirectory)
{
    // A Linux directory is joined with "/" (once, after a closing "/");
    // a DOS one with the backslash, as written.
    if (pc::JoiningSeparator(remoteAccessDirectory) == '/')
        return std::string(remoteAccessDirectory) + (pc::EndsWithSeparator(remoteAccessDirectory) ? "" : "/") +
               "LASTCALL.bbs";
    return std::string(remoteAccessDirectory) + "\\LASTCALL.bbs";
}

void LastCallersFile::open(std::string_view dosName, const std::vector<std::string>& whenMissing)
{
    name_ = std::string(dosName);
    pc::DosError error = file_.open(dosName, pc::OpenMode::ReadOnly);
    if (error != pc::DosError::None)
        reportIoError(name_, error, whenMissing);
    recordCount_ = file_.size() / LastCallRecordSize;
    nextRecord_ = 0;
}

bool LastCallersFile::nextRecordStillThere()
{
    if (recordsLeft() && file_.size() < (nextRecord_ + 1) * LastCallRecordSize)
        recordCount_ = nextRecord_;
    return recordsLeft();
}

std::optional<LastCallRecord> LastCallersFile::readNext()
{
    uint8_t bytes[LastCallRecordSize];
    pc::DosError error = file_.readAt(nextRecord_ * LastCallRecordSize, bytes, sizeof bytes);
    if (error == pc::DosError::ReadPastEnd) {
        recordCount_ = nextRecord_;
        return std::nullopt;
    }
    if (error != pc::DosError::None)
        reportIoError(name_, error);
    ++nextRecord_;
    return DecodeLastCallRecord(bytes);
}

std::string HarmlessCallerText(std::string_view text)
{
    std::string safe(text);
    for (char& c : safe) {
        auto byte = static_cast<uint8_t>(c);
        if (byte < 32 || byte == 127)
            c = ControlByteSubstitute;
    }
    return safe;
}
