#pragma once
// Showing a text or ANSI screen file to the caller byte for byte and, through
// the local screen writer, to the sysop; the caller or sysop can pause it
// with Ctrl-S and stop it with Ctrl-C or Ctrl-K.
#include <cstdint>
#include <string>
#include <string_view>

void DoorShowFile(const std::string& name);

// The file the display would open for a name and graphics level.
std::string ChooseDisplayFile(const std::string& name, uint8_t graphicsLevel);

// True exactly when the named file opens for reading as text; it is closed
// again at once and nothing is reported.
bool FileExists(std::string_view name);
