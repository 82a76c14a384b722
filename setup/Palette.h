#pragma once
// Palette fades through the VGA DAC: the 64 entries as they were at start
// are kept, and every fade step writes all 64 scaled to one level.
#include <array>
#include <cstdint>

namespace kestriva {

// Pause after each of the 64 steps of a fade, in milliseconds.
constexpr unsigned FadeStepDelay = 20;
constexpr int PaletteEntries = 64;
constexpr int FullPaletteLevel = 63;

struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0;   // 0..63
};
using SavedPaletteTable = std::array<PaletteEntry, PaletteEntries>;

// Reads DAC entries 0 to 63 into the saved palette.
void SavePalette();
const SavedPaletteTable& SavedPalette();

// Writes every entry as the saved one scaled by level / 63 (0 black, 63 the
// saved palette).
void SetPaletteLevel(uint8_t level);

// Levels 63 down to 0, or 0 up to 63, each followed by FadeStepDelay.
void FadeOut();
void FadeIn();

} // namespace kestriva
