#pragma once
// DOOR32.SYS, the drop file of BBSes that run native doors: eleven text
// lines, the caller's connection handed over as an inherited descriptor.
// The reader is declared in runtime/DropFileReaders.h.
#include <cstdint>

// Line 1 of DOOR32.SYS: how the caller is connected.
enum class Door32CommType : int32_t { Local = 0, Serial = 1, Telnet = 2 };

inline constexpr const char* Door32FileName = "DOOR32.SYS";

// The lines of DOOR32.SYS the door reads, counted from 1.
namespace Door32Line {
constexpr int CommType = 1, Handle = 2, Speed = 3, UserName = 6, Minutes = 9, Emulation = 10, Node = 11;
}

// A serial or telnet caller; any other comm type is a local session.
bool Door32IsRemote(int32_t commType);

// Line 10: the caller's emulation, as a graphics level (0 ASCII 1, 1 ANSI 3,
// 2 Avatar 3, 3 RIP 5, 4 the best the terminal has 3; anything else 1).
uint8_t Door32GraphicsLevel(int32_t emulation);
