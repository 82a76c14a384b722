#pragma once
// The registers of an 8250/16450 UART, as offsets from its base address.
#include <cstdint>

namespace pc::uart {

enum Register : uint16_t {
    Data = 0,              // receive / transmit; divisor low while the latch is open
    InterruptEnable = 1,   // divisor high while the latch is open
    Identification = 2,
    LineControl = 3,
    ModemControl = 4,
    LineStatus = 5,
    ModemStatus = 6,
    Scratch = 7,
};

} // namespace pc::uart
