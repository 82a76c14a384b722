/*
 * Decodes a PNG file into rows of RGB pixels and looks at single text cells of it, so that tests
 * can compare what a page shows. ReadPng fills the picture; the cell readers then turn a 1-based
 * cell into pixels with the preview's own cell sizes, and VgaColor gives the colours to compare
 * them with. Pixels are fetched without a range check, so a cell must lie within the picture.
 */
#include "tests/preview/PngPicture.h"

#include <png.h>

#include <stdexcept>

#include "preview/PagePicture.h"

namespace preview_test {

std::set<Rgb> PngPicture::cellColors(int column, int row) const
{
    std::set<Rgb> colors;
    for (int y = 0; y < preview::PictureCellHeight; ++y)
        for (int x = 0; x < preview::PictureCellWidth; ++x)
            colors.insert(at((column - 1) * preview::PictureCellWidth + x, (row - 1) * preview::PictureCellHeight + y));
    return colors;
}

std::vector<bool> PngPicture::cellMask(int column, int row, Rgb color) const
{
    // The order is the same for every cell, so masks from different places compare as letter
    // shapes.
    std::vector<bool> mask;
    for (int y = 0; y < preview::PictureCellHeight; ++y)
        for (int x = 0; x < preview::PictureCellWidth; ++x)
            mask.push_back(at((column - 1) * preview::PictureCellWidth + x,
                              (row - 1) * preview::PictureCellHeight + y) == color);
    return mask;
}

PngPicture ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path + ": " + image.message);
    // The format comes before the size is computed, since PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        throw std::runtime_error("cannot decode " + path + ": " + image.message);
    PngPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // The stride of 0 above packs the rows without gaps, so every three bytes are one pixel.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        picture.pixels.push_back(Rgb{bytes[i], bytes[i + 1], bytes[i + 2]});
    return picture;
}

Rgb VgaColor(int number)
{
    // Low intensity is AAh, high adds 55h; brown is the exception.
    static const Rgb colors[16] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    return colors[number & 15];
}

} // namespace preview_test
