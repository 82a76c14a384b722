#pragma once
// The COM ports of a PC: how many, and the I/O base address and IRQ line of
// each, COM1 3F8h IRQ 4, COM2 2F8h IRQ 3, COM3 3E8h IRQ 4, COM4 2E8h IRQ 3.
#include <array>
#include <cstdint>

namespace pc {

constexpr int ComPortCount = 4;

struct ComPortAddress {
    uint16_t base = 0;
    uint8_t irq = 0;
};

// Index 0 is COM1.
constexpr std::array<ComPortAddress, ComPortCount> ComPortAddresses{{
    {0x3F8, 4},
    {0x2F8, 3},
    {0x3E8, 4},
    {0x2E8, 3},
}};

} // namespace pc
