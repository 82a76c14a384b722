#pragma once
// PCBoard's binary drop files: the version 12 record "PCBOARD.SYS" and the
// version 14/15 record "PCBoard.Sys", read from their first 128 bytes. The
// size of the file tells the kinds apart where its name does not: both
// generations write 128 bytes, PCBoard 14.5 (and WWIV, as pcboard.sys) 144
// bytes of the version 14/15 kind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "bbsfiles/DropFileFacts.h"
#include "bbsfiles/DropFileRules.h"

namespace bbsfiles {

constexpr std::size_t PcBoardRecordSize = 128;
constexpr std::size_t PcBoard145FileSize = 144;
using PcBoardRecord = std::array<uint8_t, PcBoardRecordSize>;

enum class PcBoardGeneration { Version12, Version14 };   // Version14: 14 and 15

// The generation a file of that size holds: a file of one record is of the
// generation its name says; 144 bytes is the 14.5 kind, of version 14/15.
// nullopt for a size of no kind.
std::optional<PcBoardGeneration> PcBoardGenerationOfSize(std::uint64_t size, PcBoardGeneration byName);

// Whether a file of that size can be read as that generation's record: at
// least one record, and no 14.5 file read as version 12.
bool PcBoardSizeFits(PcBoardGeneration generation, std::uint64_t size);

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

// The call of each record. Version 12 names no port; its minutes are
// (B - (C - A)) / 60 of its three times, 0 to 255. Version 14/15 gives the
// first name field and the last name (the full name after its first
// space), each without its padding; honourRip reads the RIP flag.
DropFileFacts PcBoard12Facts(const PcBoardRecord& record);
DropFileFacts PcBoard15Facts(const PcBoardRecord& record, bool honourRip);

} // namespace bbsfiles
