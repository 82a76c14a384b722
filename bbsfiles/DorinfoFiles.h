#pragma once
// The DORINFOn.DEF, INFO.BBS and CHAIN.TXT drop files, read from their
// lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bbsfiles/DropFileFacts.h"
#include "bbsfiles/DropFileRules.h"

namespace bbsfiles {

// The lines each family writes the call on, counted from 1.
namespace DorinfoLine {
constexpr int Port = 4, Speed = 5, FirstName = 7, LastName = 8, City = 9, Graphics = 10, Minutes = 12;
}
namespace InfoBbsLine {
constexpr int UserName = 1, Speed = 2, Port = 3, Local = 5, Minutes = 7, Ansi = 8;
}
namespace ChainTxtLine {
constexpr int Alias = 2, RealName = 3, Ansi = 14, Remote = 15, Seconds = 16, Speed = 20, Port = 21, SysopName = 23;
}

// INFO.BBS line 1: only its first 25 characters are the caller's name.
constexpr std::size_t InfoBbsNameLength = 25;

// "COM2" gives port 2: the fourth character read as a number. A shorter line
// names no port and reads as 0, a local session.
uint8_t DorinfoComPort(std::string_view line);

// DORINFO line 5, "2400 BAUD,N,8,1": the speed before "BAUD"; "LOCAL" or a
// speed of 0 is a local session.
DropFileSpeed DorinfoSpeed(std::string_view line);

// INFO.BBS line 5: "TRUE" in any case is a local session.
bool InfoBbsLocal(std::string_view line);

// CHAIN.TXT line 15: "0" is a local session.
bool ChainTxtLocal(std::string_view line);

// DORINFO: no port or a local speed is a local session. The graphics code
// of line 10 counts from 0 (RBBS) or, with codesFromOne, from 1.
DropFileFacts DorinfoFacts(const TextLines& lines, bool codesFromOne);
// INFO.BBS: the name is line 1's first 25 characters.
DropFileFacts InfoBbsFacts(const TextLines& lines);
// CHAIN.TXT: line 2 the alias, line 3 the real name (the name where line 3
// is empty: the alias); the time as seconds, in whole minutes.
DropFileFacts ChainTxtFacts(const TextLines& lines);

} // namespace bbsfiles
