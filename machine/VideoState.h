#pragma once
// What the video card holds besides its memory, as its CRT controller and
// the speaker would: the cursor's place and shape, and the bells sounded.
// The console and the BIOS set them; the presenter draws from them.
#include <cstdint>

namespace pc {

struct VideoState {
    int cursorColumn = 1;   // screen coordinates, 1-based
    int cursorRow = 1;
    uint16_t cursorShape = 0x0E0F;   // start and end line, as int 10h function 01h sets it
    unsigned bells = 0;              // how many times the bell sounded
};
inline VideoState videoState;

// Cursor shape as set through int 10h function 01h; bits 5-6 of the start
// line set hide the cursor.
inline uint16_t CursorShape() { return videoState.cursorShape; }
inline bool CursorVisible() { return (videoState.cursorShape & 0x6000) == 0; }

} // namespace pc
