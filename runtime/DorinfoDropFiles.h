#pragma once
// The DORINFOn.DEF, INFO.BBS and CHAIN.TXT drop files. The readers are
// declared in runtime/DropFileReaders.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/DropFileRules.h"

inline constexpr const char* InfoBbsFileName = "info.bbs";
inline constexpr const char* ChainTxtFileName = "chain.txt";

// The lines each reader takes the caller and the line from, counted from 1.
namespace DorinfoLine {
constexpr int Port = 4, Speed = 5, FirstName = 7, LastName = 8, Graphics = 10, Minutes = 12;
}
namespace InfoBbsLine {
constexpr int UserName = 1, Speed = 2, Port = 3, Local = 5, Minutes = 7, Ansi = 8, Last = 9;
}
namespace ChainTxtLine {
constexpr int UserName = 2, Ansi = 14, Remote = 15, Seconds = 16, Speed = 20, Port = 21, SysopName = 23;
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

// The node as the DORINFO file name writes it: 10 to 35 as one letter, A to
// Z; every other number in decimal digits.
std::string DorinfoNodeText(uint8_t node);

// "DORINFO" + the node's text + ".DEF": node 2 gives DORINFO2.DEF, node 12
// DORINFOC.DEF.
std::string DorinfoFileName(uint8_t node);
