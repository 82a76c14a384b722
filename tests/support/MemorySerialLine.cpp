/*
 * Takes the raw pointer before ownership moves to the port; it is valid only while the port keeps
 * the line.
 */
#include "tests/support/MemorySerialLine.h"

#include <memory>

#include "machine/SerialBoard.h"

namespace testing_support {

MemorySerialLine* PlugMemoryLine(int index)
{
    auto owned = std::make_unique<MemorySerialLine>();
    MemorySerialLine* line = owned.get();
    pc::PlugSerialLine(index, std::move(owned));
    return line;
}

} // namespace testing_support
