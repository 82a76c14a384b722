#pragma once
// The DigiBoard driver's interrupt 14h calls that the door makes and the
// adapter answers: the function numbers (AH) and the queries of 06h (AL).
#include <cstdint>

namespace dos::digi {

enum Function : uint8_t {
    Send = 0x01,
    Receive = 0x02,
    Status = 0x03,
    Information = 0x06,
    SetLine = 0x09,
    OpenPort = 0x0C,
    FlushOutput = 0x11,
    PortOption = 0xF4,
};

// Information (06h), by AL.
constexpr uint8_t NameQuery = 0xFF;
constexpr uint8_t VersionQuery = 0x01;
constexpr uint8_t BoardQuery = 0x02;

constexpr uint8_t NoAnswer = 0xFF;   // AH of a call the driver does not answer

} // namespace dos::digi
