#pragma once
// The DORINFOn.DEF, INFO.BBS and CHAIN.TXT drop files. The readers are
// declared in runtime/DropFileReaders.h.
#include <cstdint>
#include <string>

// The node as the DORINFO file name writes it: 10 to 35 as one letter, A to
// Z; every other number in decimal digits.
std::string DorinfoNodeText(uint8_t node);

// "DORINFO" + the node's text + ".DEF": node 2 gives DORINFO2.DEF, node 12
// DORINFOC.DEF.
std::string DorinfoFileName(uint8_t node);
