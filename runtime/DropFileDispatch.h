#pragma once
// Choosing and running the reader of the BBS's drop file, and the one way a
// configuration or drop-file error ends the door.
#include <string_view>

// Runs the reader that BbsType selects, then upper-cases the caller's names
// and caps MinutesLeft at MaxMinutes.
void LoadDropFile();

// Shows "ERROR: " and the message between two pairs of bells on the local
// screen, waits two seconds and ends the program with exit code 0.
// The sysop's detail, when given, follows that line on standard error after
// the program ends; the local screen shows the message alone.
[[noreturn]] void DoorFatalError(std::string_view message, std::string_view sysopDetail = {});
