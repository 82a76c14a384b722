#pragma once
// DOOR32.SYS, the drop file of BBSes that run native doors: eleven text
// lines, the caller's connection handed over as an inherited descriptor.
// The reader is declared in runtime/DropFileReaders.h.
#include <cstdint>

// Line 1 of DOOR32.SYS: how the caller is connected.
enum class Door32CommType : int32_t { Local = 0, Serial = 1, Telnet = 2 };

// Line 10: the caller's emulation, as a graphics level (0 ASCII 1, 1 ANSI 3,
// 2 Avatar 3, 3 RIP 5, 4 the best the terminal has 3; anything else 1).
uint8_t Door32GraphicsLevel(int32_t emulation);
