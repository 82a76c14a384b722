#pragma once
// The interrupt services of the virtual PC's BIOS and DOS that programs call
// by number: int 10h (video), 11h (equipment), 15h, 21h (version, DESQview
// check), 28h (idle), 2Fh (multiplex).
//
// On Linux the machine answers as DOS 6.22 on a VGA in colour text mode with
// 16-line characters, with no multitasker. Tests change the answers.
#include <cstdint>

#include "machine/VideoState.h"

namespace dos {

struct BiosIdentity {
    uint8_t dosMajor = 6, dosMinor = 22;
    uint16_t trueVersion = 0x1606;      // BL major, BH minor of int 21h 3306h
    bool desqview = false;
    uint8_t windowsAnswer = 0x00;       // AL of int 2Fh 1600h
    bool egaOrBetter = true;
    bool monochromeDisplay = false;
    uint16_t equipment = 0x0020;        // int 11h: 80x25 colour
    uint16_t characterHeight = 16;
    uint8_t videoMode = 3;
};

void InstallBiosServices(const BiosIdentity& identity = {});
BiosIdentity& CurrentBiosIdentity();

// The cursor shape int 10h function 01h sets is the video card's
// (machine/VideoState.h).

} // namespace dos
