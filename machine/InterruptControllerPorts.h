#pragma once
// What a program sees of the two cascaded 8259A interrupt controllers of a
// PC/AT: their ports, the end-of-interrupt command, the line of the cascade
// and which vector each IRQ line raises (lines 0-7 vectors 08h-0Fh, lines
// 8-15 vectors 70h-77h).
#include <cstdint>

namespace pc::pic {

constexpr uint16_t FirstCommandPort = 0x20;
constexpr uint16_t FirstMaskPort = 0x21;
constexpr uint16_t SecondCommandPort = 0xA0;
constexpr uint16_t SecondMaskPort = 0xA1;

constexpr uint8_t NonSpecificEndOfInterrupt = 0x20;
constexpr uint8_t SpecificEndOfInterrupt = 0x60;   // + the line (0-7)

constexpr int CascadeLine = 2;   // of the first controller: the second one's output
constexpr uint8_t CascadeMaskBit = 1u << CascadeLine;
constexpr int IrqLineCount = 16;

constexpr uint8_t FirstVectorBase = 0x08;
constexpr uint8_t SecondVectorBase = 0x70;

constexpr uint8_t VectorOfIrq(int line)
{
    return line >= 8 ? static_cast<uint8_t>(SecondVectorBase + line - 8) : static_cast<uint8_t>(FirstVectorBase + line);
}

} // namespace pc::pic
