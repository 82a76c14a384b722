#include "pc/Memory.h"

#include <array>

namespace pc {
namespace {

std::array<uint8_t, VideoMemoryBytes> videoMemory{};
std::array<uint8_t, ScratchBytes> scratchMemory{};
bool videoDirty = true;

} // namespace

uint8_t* MemoryAt(uint16_t segment, uint16_t offset)
{
    if (segment == VideoSegment && offset < VideoMemoryBytes) {
        videoDirty = true;
        return videoMemory.data() + offset;
    }
    if (segment == ScratchSegment)
        return scratchMemory.data() + offset;
    return nullptr;
}

uint8_t* VideoMemory()
{
    videoDirty = true;
    return videoMemory.data();
}

bool TakeVideoDirty()
{
    bool was = videoDirty;
    videoDirty = false;
    return was;
}

void MarkVideoDirty() { videoDirty = true; }

} // namespace pc
