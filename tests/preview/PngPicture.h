#pragma once
// A PNG file read back into RGB pixels (libpng), for looking at single cells
// of a page picture.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace preview_test {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    auto operator<=>(const Rgb&) const = default;
};

struct PngPicture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // The colours of the pixels of text cell (column, row), 1-based.
    std::set<Rgb> cellColors(int column, int row) const;
    // Which pixels of the cell have the given colour, row by row.
    std::vector<bool> cellMask(int column, int row, Rgb color) const;
};

// Throws when the file is not a PNG libpng can read.
PngPicture ReadPng(const std::string& path);

// The 16 colours of the PC's text screen as VGA shows them.
Rgb VgaColor(int number);

} // namespace preview_test
