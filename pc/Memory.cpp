/*
 * Maps segment and offset pairs onto two zero-initialised static arrays; any other segment, or an
 * offset beyond video memory, gives a null pointer that callers must check.
 */
#include "pc/Memory.h"

#include <array>

namespace pc {
namespace {

std::array<uint8_t, VideoMemoryBytes> videoMemory{};
std::array<uint8_t, ScratchBytes> scratchMemory{};

} // namespace

uint8_t* MemoryAt(uint16_t segment, uint16_t offset)
{
    if (segment == VideoSegment && offset < VideoMemoryBytes)
        return videoMemory.data() + offset;
    if (segment == ScratchSegment)
        return scratchMemory.data() + offset;
    return nullptr;
}

uint8_t* VideoMemory() { return videoMemory.data(); }

} // namespace pc
