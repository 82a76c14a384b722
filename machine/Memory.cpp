/*
 * Maps segment:offset pairs to two fixed arrays by exact segment value, so another pair for the
 * same address, such as B000:8000 for B800:0000, gives nullptr.
 */
#include "machine/Memory.h"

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
    // No offset check: the scratch area spans all 65536 offsets.
    if (segment == ScratchSegment)
        return scratchMemory.data() + offset;
    return nullptr;
}

std::string ZeroEndedText(uint16_t segment, uint16_t offset, std::size_t limit)
{
    std::string text;
    while (text.size() < limit) {
        // Looked up afresh for each byte, so the text stops where video memory ends and wraps to
        // offset 0 in the scratch segment.
        const uint8_t* at = MemoryAt(segment, static_cast<uint16_t>(offset + text.size()));
        if (!at || *at == 0)
            break;
        text.push_back(static_cast<char>(*at));
    }
    return text;
}

void StoreZeroEndedText(uint16_t segment, uint16_t offset, std::string_view text)
{
    for (char c : text) {
        if (uint8_t* at = MemoryAt(segment, offset++))
            *at = static_cast<uint8_t>(c);
    }
    // The offset is now just past the text, even if some bytes were dropped.
    if (uint8_t* at = MemoryAt(segment, offset))
        *at = 0;
}

uint8_t* VideoMemory() { return videoMemory.data(); }

} // namespace pc
