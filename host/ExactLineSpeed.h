#pragma once
// Any bit rate on a Linux tty: the kernel's second terminal interface takes
// the rate as a number (not one of the fixed speed codes) and says which
// rate the device made of it.
#include <cstdint>

namespace host {

// Asks the tty for exactly bitsPerSecond, both directions, leaving every
// other mode as it is. True when the device runs at that rate now (or one
// within the tolerance of asynchronous framing); false when it refused or
// made something else of it, the modes then possibly changed.
bool SetExactLineSpeed(int fd, uint32_t bitsPerSecond);

// The tty's output rate in bits per second; 0 when it cannot be read.
uint32_t LineSpeedOf(int fd);

} // namespace host
