#pragma once
// The BBS types the door knows (the control file's BBSTYPE words and their
// codes), and the drop file each type's reader opens, by the names the
// door's readers use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bbsfiles {

inline constexpr const char* PcBoard12FileName = "PCBOARD.SYS";
inline constexpr const char* PcBoard15FileName = "PCBoard.Sys";
inline constexpr const char* InfoBbsFileName = "info.bbs";
inline constexpr const char* ChainTxtFileName = "chain.txt";
inline constexpr const char* DoorSysFileName = "DOOR.SYS";
inline constexpr const char* SfDoorsFileName = "SFDOORS.DAT";
inline constexpr const char* JumperFileName = "JUMPER.DAT";
inline constexpr const char* TribbsFileName = "TRIBBS.SYS";
inline constexpr const char* Door32FileName = "DOOR32.SYS";

// The BbsType codes.
namespace BbsType {
constexpr uint8_t Maintenance = 0, Local = 1, Quick = 3, PcBoard12 = 4, Wwiv = 5, PcBoard15 = 6, Rbbs = 7,
                  Phoenix = 8, DorinfoOne = 9, PcBoard14 = 10, DoorSys = 11, Spitfire = 12, TwoAm = 13,
                  Tribbs = 14, Door32 = 15;
}

// The BbsType code of a BBSTYPE word (upper case, as the control file's
// words are compared); nullopt for a word that is none.
std::optional<uint8_t> BbsTypeCode(std::string_view word);
// The BBSTYPE word of a BbsType code; empty for a code that has none.
std::string BbsTypeWord(uint8_t code);

// The node as the DORINFO file name writes it: 10 to 35 as one letter, A to
// Z; every other number in decimal digits.
std::string DorinfoNodeText(uint8_t node);

// "DORINFO" + the node's text + ".DEF": node 2 gives DORINFO2.DEF, node 12
// DORINFOC.DEF.
std::string DorinfoFileName(uint8_t node);

// The node a DORINFO file's name gives (any case); nullopt for a name that
// is no DORINFO file.
std::optional<uint8_t> DorinfoNodeOfName(std::string_view fileName);

// Whether the BBS type reads the DORINFO file of its node (QUICK, RBBS), so
// that the file's name tells the node; DORINFO1 reads DORINFO1.DEF whatever
// the node.
bool ReadsDorinfoByNode(uint8_t bbsType);

// The name of the drop file the reader of a BbsType code opens (the DORINFO
// readers: for that node); empty for the codes that read none.
std::string DropFileNameOf(uint8_t bbsType, uint8_t node);

} // namespace bbsfiles
