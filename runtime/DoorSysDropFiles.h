#pragma once
// The DOOR.SYS, SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS drop files. The
// readers are declared in runtime/DropFileReaders.h.
#include <cstdint>
#include <string_view>

// The port of DOOR.SYS line 1: "COM1:" gives 1. The first three characters
// and then the second of what is left are dropped, and the rest is read as a
// number, so "COM10:" reads as 0.
uint8_t DoorSysComPort(std::string_view line);

inline constexpr const char* DoorSysFileName = "DOOR.SYS";
inline constexpr const char* SfDoorsFileName = "SFDOORS.DAT";
inline constexpr const char* JumperFileName = "JUMPER.DAT";
inline constexpr const char* TribbsFileName = "TRIBBS.SYS";

// The lines each reader takes the caller and the line from, counted from 1.
namespace DoorSysLine {
constexpr int Port = 1, Speed = 5, UserName = 10, Minutes = 19, Graphics = 20;
}
namespace SfDoorsLine {
constexpr int UserName = 2, Speed = 5, Port = 6, Minutes = 7, Ansi = 10;
}
namespace JumperLine {
constexpr int FirstName = 5, LastName = 6, Minutes = 8, Port = 9, Speed = 10, Graphics = 15, Colour = 16;
}
namespace TribbsLine {
constexpr int UserName = 2, Ansi = 6, Minutes = 7, Node = 11, Port = 12, Speed = 13, LockedSpeed = 14;
}
