#pragma once
// PCBoard's binary drop files: the version 12 record "PCBOARD.SYS" and the
// version 14/15 record "PCBoard.Sys". Both are the first 128 bytes of their
// file; the readers (declared in runtime/DropFileReaders.h) fill
// DoorSession from the few fields the door needs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/DropFileRules.h"

constexpr std::size_t PcBoardRecordSize = 128;
using PcBoardRecord = std::array<uint8_t, PcBoardRecordSize>;

inline constexpr const char* PcBoard12FileName = "PCBOARD.SYS";
inline constexpr const char* PcBoard15FileName = "PCBoard.Sys";

enum class PcBoardRead { Read, NotOpened, TooShort };
// The first record of the file of that DOS name. A file too short to hold a
// whole record is TooShort, so that no field is ever taken from bytes the
// file does not have.
PcBoardRead ReadPcBoardRecord(std::string_view dosName, PcBoardRecord& record);

// Version 12: the caller's full name (25 characters, padded with spaces or
// bytes 0) and the connect speed from the first two characters of its text
// ("L" a local session, at the 300 of an unknown speed).
std::string_view PcBoard12FullName(const PcBoardRecord& record);
DropFileSpeed PcBoard12Speed(const PcBoardRecord& record);

// Version 14/15: the caller's full name (25 characters, padded), the port
// (0 when the speed is 0) and the speed ("Local" gives 0); a speed or port
// of 0 is a local session.
std::string_view PcBoard15FullName(const PcBoardRecord& record);
uint8_t PcBoard15ComPort(const PcBoardRecord& record);
DropFileSpeed PcBoard15Speed(const PcBoardRecord& record);

// The value of a 4-byte real in Microsoft binary format: bytes 0..2 the
// mantissa (low byte first, bit 7 of byte 2 the sign), byte 3 the exponent
// biased by 129 with an implied leading 1; exponent 0 is the value 0.
double MsBinaryRealValue(const uint8_t* bytes);
