#pragma once
// Tests name the line in memory as the caller's side of a test.
#include "host/MemoryLine.h"

namespace testing_support {

using MemorySerialLine = host::MemoryLine;

// Plugs a new line in memory into COM port index (0 is COM1); the port owns
// it, the test keeps the pointer to type and read on it.
MemorySerialLine* PlugMemoryLine(int index = 0);

} // namespace testing_support
