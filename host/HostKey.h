#pragma once
// The keys the sysop's terminal hands out.
#include <cstdint>

namespace host {

// A key as the PC keyboard gives it: a code page 437 character, or 0 and a
// scan code for an extended key.
struct HostKey {
    uint8_t character = 0;
    uint8_t scanCode = 0;
    bool operator==(const HostKey&) const = default;
};

} // namespace host
