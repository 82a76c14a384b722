#pragma once
// Tests name the line in memory as the caller's side of a test.
#include "host/MemoryLine.h"

namespace testing_support {

using MemorySerialLine = host::MemoryLine;

} // namespace testing_support
