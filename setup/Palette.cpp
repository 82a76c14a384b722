/*
 * Fades the screen by rewriting the VGA colour registers from a saved copy. SavePalette has to run
 * before the first fade: until then the copy is all zero and every level is black. Working from
 * the copy keeps rounding from building up.
 */
#include "setup/Palette.h"

#include "dos/Console.h"
#include "machine/IoBus.h"

namespace kestriva {
namespace {

constexpr uint16_t DacReadIndexPort = 0x3C7;
constexpr uint16_t DacWriteIndexPort = 0x3C8;
constexpr uint16_t DacDataPort = 0x3C9;

SavedPaletteTable savedPalette{};

// The product is an int, at most 63 * 63 = 3969, and the division drops the fraction: 42 at level
// 31 is 1302 / 63 = 20.
uint8_t scaled(uint8_t component, uint8_t level)
{
    return static_cast<uint8_t>(component * level / FullPaletteLevel);
}

} // namespace

void SavePalette()
{
    for (int i = 0; i < PaletteEntries; ++i) {
        pc::OutPort(DacReadIndexPort, static_cast<uint8_t>(i));
        PaletteEntry& entry = savedPalette[static_cast<std::size_t>(i)];
        entry.red = pc::InPort(DacDataPort);
        entry.green = pc::InPort(DacDataPort);
        entry.blue = pc::InPort(DacDataPort);
    }
}

const SavedPaletteTable& SavedPalette() { return savedPalette; }

void SetPaletteLevel(uint8_t level)
{
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& entry = savedPalette[static_cast<std::size_t>(i)];
        pc::OutPort(DacWriteIndexPort, static_cast<uint8_t>(i));
        pc::OutPort(DacDataPort, scaled(entry.red, level));
        pc::OutPort(DacDataPort, scaled(entry.green, level));
        pc::OutPort(DacDataPort, scaled(entry.blue, level));
    }
}

void FadeOut()
{
    // The counter is an int because an unsigned byte would never fall below 0 and end the loop.
    for (int level = FullPaletteLevel; level >= 0; --level) {
        SetPaletteLevel(static_cast<uint8_t>(level));
        dos::console::Delay(FadeStepDelay);
    }
}

void FadeIn()
{
    for (int level = 0; level <= FullPaletteLevel; ++level) {
        SetPaletteLevel(static_cast<uint8_t>(level));
        dos::console::Delay(FadeStepDelay);
    }
}

} // namespace kestriva
