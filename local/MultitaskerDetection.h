#pragma once
// What the program runs under, found once at start through DOS (int 21h) and
// the multiplex interrupt (2Fh); the idle code gives time back accordingly.
#include <cstdint>

// Values of MultitaskerKind.
constexpr uint8_t NoMultitasker = 0;
constexpr uint8_t DesqviewMultitasker = 1;
constexpr uint8_t WindowsMultitasker = 2;      // enhanced mode
constexpr uint8_t Os2Multitasker = 3;
constexpr uint8_t WindowsNtMultitasker = 4;    // true DOS version 5.50
constexpr uint8_t Dos5Multitasker = 5;         // true DOS 5 or later, nothing else found: the
                                               // network kind, kept only when the sysop asks
constexpr uint8_t Dos5PlusMultitasker = 6;     // set by the start-up in place of 5 otherwise

extern uint8_t MultitaskerKind;

// Sets MultitaskerKind.
void DetectMultitasker();
