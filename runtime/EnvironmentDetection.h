#pragma once
// Giving idle time back to the multitasker found at start, asking the
// caller's terminal about RIP graphics, and telling the sysop what was found.
#include <string>

void GiveUpTimeSlice();
bool DetectRip();
void ShowEnvironment(const std::string& info);

// The line shown for a multitasker kind.
const char* MultitaskerLine(uint8_t kind);
