#pragma once
// The DOOR.SYS, SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS drop files. The
// readers are declared in runtime/DropFileReaders.h.
#include <cstdint>
#include <string_view>

// The port of DOOR.SYS line 1: "COM1:" gives 1. The first three characters
// and then the second of what is left are dropped, and the rest is read as a
// number, so "COM10:" reads as 0.
uint8_t DoorSysComPort(std::string_view line);
