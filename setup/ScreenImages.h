#pragma once
// The setup's two built-in text-screen images. Each is a header of three
// little-endian words (columns 80, rows 50, byte count 8000) followed by the
// cells row by row, a character byte and an attribute byte each. The art is
// kept in setup/art/ and compiled into these arrays at build time.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kestriva {

constexpr std::size_t ScreenImageHeaderBytes = 6;
constexpr std::size_t ScreenImageCellBytes = 8000;
constexpr std::size_t ScreenImageBytes = ScreenImageHeaderBytes + ScreenImageCellBytes;
using ScreenImage = std::array<uint8_t, ScreenImageBytes>;

extern const ScreenImage MenuScreen;   // behind the main menu
extern const ScreenImage InfoScreen;   // the credits page

// Copies the 8000 cell bytes (not the header) to the start of text video
// memory; rows 26 to 50 land in the next display page.
void ShowScreenImage(const ScreenImage& image);

} // namespace kestriva
