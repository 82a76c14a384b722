/*
 * Answers programs' interrupt calls from one shared BiosIdentity and the console's state.
 * InstallBiosServices stores the identity and registers the handlers; where an interrupt has
 * several functions, its handler picks one by register and writes the answer back into the
 * registers. Functions it does not know leave them unchanged. The idle calls of several interrupts
 * meet in idle(), which gives the CPU back for a while.
 */
#include "dos/Bios.h"

#include "dos/Console.h"
#include "machine/Interrupts.h"
#include "machine/Memory.h"
#include "machine/DefinedPoints.h"
#include "machine/VideoState.h"

namespace dos {
namespace {

BiosIdentity identity;

// How long an idle call of the program gives the CPU back at most; input
// from the keyboard or a line ends it at once.
constexpr int IdleServiceMs = 20;

void videoService(pc::Registers& r)
{
    switch (r.ah()) {
    case 0x00:   // set video mode: text modes clear the screen
        // Bit 7 of the requested mode is dropped, so 83h is kept as mode 3, and the screen is
        // cleared for it too.
        identity.videoMode = r.al() & 0x7F;
        console::Window(1, 1, pc::ScreenColumns, pc::ScreenRows);
        console::SetTextAttr(0x07);
        console::ClrScr();
        break;
    case 0x01:
        pc::videoState.cursorShape = r.cx;
        break;
    case 0x03:
        r.cx = pc::videoState.cursorShape;
        // The BIOS counts rows and columns from 0, the console from 1.
        r.setDh(static_cast<uint8_t>(console::CursorScreenRow() - 1));
        r.setDl(static_cast<uint8_t>(console::CursorScreenColumn() - 1));
        break;
    case 0x0F:
        r.setAl(identity.videoMode);
        r.setAh(pc::ScreenColumns);
        r.setBh(0);
        break;
    case 0x11:
        if (r.al() == 0x30 && identity.egaOrBetter) {
            r.cx = identity.characterHeight;
            r.setDl(pc::ScreenRows - 1);
        }
        break;
    case 0x12:
        if (r.bl() == 0x10 && identity.egaOrBetter) {
            r.setBh(identity.monochromeDisplay ? 1 : 0);
            r.setBl(3);   // 256K of video memory
            r.cx = 0x0009;
        }
        break;
    default:
        break;
    }
}

void dosService(pc::Registers& r)
{
    if (r.ah() == 0x30) {
        r.setAl(identity.dosMajor);
        r.setAh(identity.dosMinor);
        r.bx = 0;
    } else if (r.ax == 0x3306) {
        r.bx = identity.trueVersion;
    } else if (r.ax == 0x2B01) {
        // Function 2Bh sets the date, and FFh is the DOS answer to an invalid one, so here it
        // means that DESQview is absent.
        r.setAl(identity.desqview ? 0x00 : 0xFF);
        if (identity.desqview)
            r.bx = 0x0200;
    }
}

void idle()
{
    pc::IdleCall(IdleServiceMs);
}

void multiplexService(pc::Registers& r)
{
    if (r.ax == 0x1600)
        r.setAl(identity.windowsAnswer);
    else if (r.ax == 0x1680) {
        idle();
        r.setAl(0);
    }
}

void systemService(pc::Registers& r)
{
    if (r.ax == 0x1000)
        idle();
}

} // namespace

void InstallBiosServices(const BiosIdentity& wanted)
{
    identity = wanted;
    // The start line goes in the high byte, the end line in the low one: height 16 gives 0E0Fh.
    // The identity is stored first because the height is read from it.
    pc::videoState.cursorShape = static_cast<uint16_t>(((identity.characterHeight - 2) << 8) | (identity.characterHeight - 1));
    pc::SetInterruptService(0x10, videoService);
    pc::SetInterruptService(0x11, [](pc::Registers& r) { r.ax = identity.equipment; });
    SetInterruptService(0x15, systemService);
    SetInterruptService(0x21, dosService);
    pc::SetInterruptService(0x28, [](pc::Registers&) { idle(); });
    SetInterruptService(0x2F, multiplexService);
}

BiosIdentity& CurrentBiosIdentity() { return identity; }

} // namespace dos
