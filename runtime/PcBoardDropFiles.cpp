#include "runtime/PcBoardDropFiles.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "local/TextHelpers.h"
#include "dos/DosFile.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

// Opens DropFilePath + fileName and reads its first record; a file that
// cannot be opened ends the door with openError, one too short (or
// unreadable) with shortError.
PcBoardRecord readFirstRecord(std::string_view fileName, std::string_view openError, std::string_view shortError)
{
    PcBoardRecord record{};
    PcBoardRead result = ReadPcBoardRecord(DropFileName(fileName), record);
    if (result == PcBoardRead::NotOpened)
        DropFileMissing(fileName, openError);
    if (result == PcBoardRead::TooShort)
        DoorFatalError(shortError);
    DoorSession.DropFileRead = DropFileName(fileName);
    return record;
}

std::string_view textAt(const PcBoardRecord& record, std::size_t offset, std::size_t size)
{
    return {reinterpret_cast<const char*>(record.data() + offset), size};
}

// --- version 12 --------------------------------------------------------------

constexpr std::size_t V12SpeedOffset = 10;
constexpr std::size_t V12NameOffset = 14;
constexpr std::size_t V12NameSize = 25;
constexpr std::size_t V12GraphicsOffset = 57;
constexpr std::size_t V12TimeAOffset = 72;
constexpr std::size_t V12TimeBOffset = 76;
constexpr std::size_t V12TimeCOffset = 80;
constexpr int16_t V12MostMinutes = 255;

long double wholePartAt(const PcBoardRecord& record, std::size_t offset)
{
    return std::trunc(static_cast<long double>(MsBinaryRealValue(record.data() + offset)));
}

// Minutes left from the three time values: (B - (C - A)) / 60, rounded with
// halves away from zero, at most 255. A negative result (the caller's time
// already used up) is 0 rather than a negative count of minutes.
int16_t version12MinutesLeft(const PcBoardRecord& record)
{
    long double a = wholePartAt(record, V12TimeAOffset);
    long double b = wholePartAt(record, V12TimeBOffset);
    long double c = wholePartAt(record, V12TimeCOffset);
    long double minutes = std::round((b - (c - a)) / 60.0L);
    if (minutes > V12MostMinutes)
        return V12MostMinutes;
    if (minutes < 0)
        return 0;
    return static_cast<int16_t>(minutes);
}

// --- version 14/15 -----------------------------------------------------------

constexpr std::size_t V15GraphicsOffset = 11;
constexpr std::size_t V15SpeedOffset = 13;
constexpr std::size_t V15SpeedSize = 5;
constexpr std::size_t V15LocalOffset = 18;
constexpr std::size_t V15FirstNameOffset = 25;
constexpr std::size_t V15FirstNameSize = 15;
constexpr std::size_t V15FullNameOffset = 84;
constexpr std::size_t V15FullNameSize = 25;
constexpr std::size_t V15MinutesOffset = 109;
constexpr std::size_t V15ComPortOffset = 125;
constexpr std::size_t V15FlagsOffset = 127;
constexpr uint8_t V15RipFlag = 0x02;

bool isNamePadding(char c) { return c == ' ' || c == '\0'; }

// Drops padding from both ends, but never the last character: a name of
// nothing but padding keeps one padding character.
std::string trimNamePadding(std::string_view name)
{
    while (name.size() > 1 && isNamePadding(name.front()))
        name.remove_prefix(1);
    while (name.size() > 1 && isNamePadding(name.back()))
        name.remove_suffix(1);
    return std::string(name);
}

// The part of the full name after its first space, or all of it.
std::string_view afterFirstSpace(std::string_view fullName)
{
    std::size_t space = fullName.find(' ');
    return space == std::string_view::npos ? fullName : fullName.substr(space + 1);
}

std::string_view withoutTrailingSpaces(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The speed text with its trailing spaces cut; "Local" is a speed of 0.
int32_t version15BaudRate(const PcBoardRecord& record)
{
    if (textAt(record, V15LocalOffset, 5) == "Local")
        return 0;
    return ReadNumber(withoutTrailingSpaces(textAt(record, V15SpeedOffset, V15SpeedSize)));
}

// Graphics level from the graphics character and, for version 15, the RIP
// flag. A graphics character the record does not define reads as none.
uint8_t version15GraphicsLevel(const PcBoardRecord& record, bool honourRip)
{
    uint8_t code = 0;
    if (record[V15GraphicsOffset] == 'Y')
        code = 2;
    if (honourRip && (record[V15FlagsOffset] & V15RipFlag) != 0)
        code = 4;
    return static_cast<uint8_t>(code + 1);
}

} // namespace

PcBoardRead ReadPcBoardRecord(std::string_view dosName, PcBoardRecord& record)
{
    pc::DosFile file;
    if (!OpenRegularFile(file, dosName))
        return PcBoardRead::NotOpened;
    if (file.readAt(0, record.data(), record.size()) != pc::DosError::None)
        return PcBoardRead::TooShort;
    return PcBoardRead::Read;
}

std::string_view PcBoard12FullName(const PcBoardRecord& record)
{
    return textAt(record, V12NameOffset, V12NameSize);
}

DropFileSpeed PcBoard12Speed(const PcBoardRecord& record)
{
    char first = static_cast<char>(record[V12SpeedOffset]);
    char second = static_cast<char>(record[V12SpeedOffset + 1]);
    DropFileSpeed speed;
    speed.baudRate = 300;
    if (first == '1' && second == '2')
        speed.baudRate = 1200;
    if (first == '2')
        speed.baudRate = 2400;
    if (first == '4')
        speed.baudRate = 4800;
    if (first == '9')
        speed.baudRate = 9600;
    if (first == '1' && second == '9')
        speed.baudRate = 19200;
    if (first == 'L')
        speed.local = true;
    return speed;
}

std::string_view PcBoard15FullName(const PcBoardRecord& record)
{
    return textAt(record, V15FullNameOffset, V15FullNameSize);
}

uint8_t PcBoard15ComPort(const PcBoardRecord& record)
{
    char portDigit = static_cast<char>(record[V15ComPortOffset]);
    if (version15BaudRate(record) == 0 || portDigit < '0' || portDigit > '9')
        return 0;
    return static_cast<uint8_t>(portDigit - '0');
}

DropFileSpeed PcBoard15Speed(const PcBoardRecord& record)
{
    DropFileSpeed speed;
    speed.baudRate = version15BaudRate(record);
    speed.local = speed.baudRate == 0 || PcBoard15ComPort(record) == 0;
    return speed;
}

double MsBinaryRealValue(const uint8_t* bytes)
{
    uint8_t exponent = bytes[3];
    if (exponent == 0)
        return 0.0;
    uint32_t mantissa = bytes[0] | (bytes[1] << 8) | ((bytes[2] & 0x7F) << 16);
    double value = std::ldexp(1.0 + mantissa / 8388608.0, exponent - 129);
    return (bytes[2] & 0x80) != 0 ? -value : value;
}

void ReadPcBoard12()
{
    DoorSession.LocalMode = false;
    PcBoardRecord record = readFirstRecord(PcBoard12FileName, "Can't read system file PCBOARD.SYS",
                                           "System file PCBOARD.SYS is shorter than one record");
    StoreSplitName(PcBoard12FullName(record), DoorSession.UserFirstName, DoorSession.UserLastName, true);
    DropFileSpeed speed = PcBoard12Speed(record);
    DoorSession.BaudRate = speed.baudRate;
    if (speed.local)
        DoorSession.LocalMode = true;
    DoorSession.GraphicsLevel = record[V12GraphicsOffset] == '0' ? 1 : 3;
    DoorSession.MinutesLeft = version12MinutesLeft(record);
    StoreSessionText(DoorSession.UserFirstName, UpperCaseText(DoorSession.UserFirstName));
    StoreSessionText(DoorSession.UserLastName, UpperCaseText(DoorSession.UserLastName));
}

void ReadPcBoard15(bool honourRip)
{
    PcBoardRecord record = readFirstRecord(PcBoard15FileName, "... Unable to open pcboard.sys file...",
                                           "... pcboard.sys file is shorter than one record...");
    StoreSessionText(DoorSession.UserFirstName,
                     trimNamePadding(textAt(record, V15FirstNameOffset, V15FirstNameSize)));
    StoreSessionText(DoorSession.UserLastName,
                     trimNamePadding(afterFirstSpace(PcBoard15FullName(record))));

    DropFileSpeed speed = PcBoard15Speed(record);
    DoorSession.ComPort = PcBoard15ComPort(record);
    DoorSession.BaudRate = speed.baudRate;

    DoorSession.GraphicsLevel = version15GraphicsLevel(record, honourRip);
    DoorSession.MinutesLeft = static_cast<int16_t>(record[V15MinutesOffset] | (record[V15MinutesOffset + 1] << 8));
    DoorSession.LocalMode = speed.local;
    StoreSessionText(DoorSession.UserFirstName, UpperCaseText(DoorSession.UserFirstName));
    StoreSessionText(DoorSession.UserLastName, UpperCaseText(DoorSession.UserLastName));
}
