/*
 * Puts a whole built-in text screen on display by one block copy into video memory.
 */
#include "setup/ScreenImages.h"

#include <algorithm>

#include "machine/Memory.h"

namespace kestriva {

void ShowScreenImage(const ScreenImage& image)
{
    uint8_t* video = pc::MemoryAt(pc::VideoSegment, 0);
    std::copy(image.begin() + ScreenImageHeaderBytes, image.end(), video);
}

} // namespace kestriva
