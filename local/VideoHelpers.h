#pragma once
// The video adapter of the local screen, the height of its character cells
// and the hardware cursor, asked of and set through the video BIOS (int 10h)
// and the BIOS equipment list (int 11h). No state is kept.
#include <cstdint>

// Video adapter kinds as VideoAdapterKind gives them.
constexpr uint8_t MonochromeAdapter = 0;
constexpr uint8_t CgaAdapter = 1;
constexpr uint8_t EgaVgaOnMonochromeDisplay = 2;
constexpr uint8_t EgaVgaOnColourDisplay = 3;

bool IsEgaOrBetter();
uint8_t VideoAdapterKind();
// Scan lines per character cell.
uint16_t CharacterHeight();

// Hides the hardware cursor.
void CursorOff();
// A two-line cursor at the bottom of the character cell.
void CursorNormal();
