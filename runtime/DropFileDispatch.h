#pragma once
// Choosing and running the reader of the BBS's drop file, and the one way a
// configuration or drop-file error ends the door.
#include <cstdint>
#include <string>
#include <string_view>

// Runs the reader that BbsType selects, then upper-cases the caller's names
// and caps MinutesLeft at MaxMinutes.
void LoadDropFile();

// The name of the drop file the reader of a BbsType code opens (the DORINFO
// readers: for that node); empty for the codes that read none.
std::string DropFileNameOf(uint8_t bbsType, uint8_t node);

// Shows "ERROR: " and the message between two pairs of bells on the local
// screen, waits two seconds and ends the program with exit code 0.
[[noreturn]] void DoorFatalError(std::string_view message);
