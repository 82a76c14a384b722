/*
 * Asks the BIOS which adapter is fitted and derives the cell height and the cursor shape from the
 * answer. VideoAdapterKind picks the branch in CharacterHeight, and CursorNormal turns that height
 * into scan lines. Each call asks again, so one CursorNormal goes through the whole detection
 * twice.
 */
#include "local/VideoHelpers.h"

#include "machine/Interrupts.h"
#include "machine/Registers.h"

namespace {

constexpr uint8_t VideoBios = 0x10;
constexpr uint8_t EquipmentList = 0x11;
constexpr uint16_t AlternateSelect = 0x1200;
constexpr uint16_t ReturnEgaInformation = 0x0010;   // BL = 10h
constexpr uint16_t CharacterGeneratorInformation = 0x1130;
constexpr uint16_t SetCursorShape = 0x0100;
constexpr uint16_t HiddenCursorShape = 0x2000;      // start-line bit 5: no cursor shown
constexpr uint8_t MonochromeInitialMode = 3;        // equipment bits 4-5: 80x25 monochrome

// An EGA or VGA answers function 12h/BL=10h by changing BX; older adapters
// leave it alone.
pc::Registers askEgaInformation()
{
    pc::Registers regs;
    regs.ax = AlternateSelect;
    regs.bx = ReturnEgaInformation;
    pc::Intr(VideoBios, regs);
    return regs;
}

void setCursorShape(uint16_t shape)
{
    pc::Registers regs;
    regs.ax = SetCursorShape;
    regs.cx = shape;
    pc::Intr(VideoBios, regs);
}

} // namespace

bool IsEgaOrBetter() { return askEgaInformation().bx != ReturnEgaInformation; }

uint8_t VideoAdapterKind()
{
    if (IsEgaOrBetter())
        return askEgaInformation().bh() == 0 ? EgaVgaOnColourDisplay : EgaVgaOnMonochromeDisplay;
    // Without an EGA answer the equipment word decides: AL = 30h gives 3, monochrome, while 20h
    // gives 2 and counts as CGA, as do 0 and 1.
    pc::Registers regs;
    pc::Intr(EquipmentList, regs);
    uint8_t initialVideoMode = (regs.al() >> 4) & 0x03;
    return initialVideoMode == MonochromeInitialMode ? MonochromeAdapter : CgaAdapter;
}

uint16_t CharacterHeight()
{
    switch (VideoAdapterKind()) {
    case CgaAdapter:
        return 8;
    case MonochromeAdapter:
        return 14;
    default: {
        // An EGA or VGA can load fonts of different heights, so the height is asked, not assumed.
        pc::Registers regs;
        regs.ax = CharacterGeneratorInformation;
        regs.setBh(0);
        pc::Intr(VideoBios, regs);
        return regs.cx;
    }
    }
}

void CursorOff() { setCursorShape(HiddenCursorShape); }

void CursorNormal()
{
    auto startLine = static_cast<uint8_t>(CharacterHeight() - 2);
    auto endLine = static_cast<uint8_t>(CharacterHeight() - 1);
    setCursorShape(static_cast<uint16_t>((startLine << 8) | endLine));
}
