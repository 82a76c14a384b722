#pragma once
// Conventional memory of the virtual PC, addressed as segment:offset.
//
// Only what programs reach by address lives here: the text video memory at
// B800h (eight pages of 80x25 cells) and a scratch area that interrupt
// services fill for their callers (ES:DI buffers, as in the FOSSIL
// information call).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

constexpr uint16_t VideoSegment = 0xB800;
constexpr std::size_t VideoPageBytes = 4096;
constexpr std::size_t VideoPages = 8;
constexpr std::size_t VideoMemoryBytes = VideoPageBytes * VideoPages;
constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

// Pointer to the byte at segment:offset; segment:offset pairs that lie
// outside the memory the virtual PC models give nullptr.
uint8_t* MemoryAt(uint16_t segment, uint16_t offset);

// The bytes at segment:offset before the first zero byte, at most limit of
// them; the text ends too where the modelled memory does.
std::string ZeroEndedText(uint16_t segment, uint16_t offset, std::size_t limit);
// Stores the text there with a zero byte after it; what falls outside the
// modelled memory is dropped.
void StoreZeroEndedText(uint16_t segment, uint16_t offset, std::string_view text);

// The text video memory, VideoMemoryBytes long. Cell (column, row) of page 0,
// 1-based, is at ((row - 1) * 80 + (column - 1)) * 2: character, attribute.
uint8_t* VideoMemory();

// A segment the virtual PC hands out for buffers it passes to services.
constexpr uint16_t ScratchSegment = 0x9000;
constexpr std::size_t ScratchBytes = 0x10000;

} // namespace pc
