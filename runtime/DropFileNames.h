#pragma once
// Which drop file each BBS type's reader opens, by the names the readers
// themselves use.
#include <cstdint>
#include <string>

// The name of the drop file the reader of a BbsType code opens (the DORINFO
// readers: for that node); empty for the codes that read none.
std::string DropFileNameOf(uint8_t bbsType, uint8_t node);
