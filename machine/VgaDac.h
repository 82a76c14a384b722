#pragma once
// The VGA DAC: 64 palette entries of 6-bit red, green, blue behind ports
// 3C7h (read index), 3C8h (write index) and 3C9h (data), and the mapping of
// colour text mode from the 16 attribute colours to DAC entries.
#include <cstdint>

namespace pc {

struct DacColor {
    uint8_t red = 0, green = 0, blue = 0;   // 0..63
    bool operator==(const DacColor&) const = default;
};

void ResetDac();                     // the standard colour text palette
DacColor DacEntry(int index);
DacColor AttributeColor(int color);  // colour 0..15 as the DAC shows it now
int DacIndexOfAttributeColor(int color);
void AttachDac();                    // puts the DAC on the I/O bus

} // namespace pc
