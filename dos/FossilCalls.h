#pragma once
// What a FOSSIL driver and its callers agree on beyond the function
// numbers: the signature its initialisation answers with, and how a BNU
// driver is told (by its identification) and asked for its fast rates.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos::fossil {

constexpr uint16_t Signature = 0x1954;       // AX after a successful 04h
constexpr uint16_t BnuRateMarker = 0x69DC;   // BX and CX of a BNU driver's fast rates

// A BNU driver: its identification contains "BNU", in any case.
inline bool NamesBnu(std::string_view identification)
{
    std::string upper(identification);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper.find("BNU") != std::string::npos;
}

} // namespace dos::fossil
