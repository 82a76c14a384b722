#include "local/MultitaskerDetection.h"

#include "machine/Interrupts.h"
#include "machine/Registers.h"

uint8_t MultitaskerKind = NoMultitasker;

namespace {

constexpr uint8_t DosServices = 0x21;
constexpr uint8_t Multiplex = 0x2F;

uint8_t dosMajorVersion()
{
    pc::Registers regs;
    regs.ax = 0x3000;
    pc::Intr(DosServices, regs);
    return regs.al();
}

// OS/2 1.x and 2.x report major versions 10 and 20 to DOS programs.
bool isOs2Version(uint8_t major) { return major == 10 || major == 20; }

// DESQview takes the set-date call with this impossible date as its
// installation check; plain DOS refuses the date with AL = FFh.
bool desqviewPresent()
{
    pc::Registers regs;
    regs.ax = 0x2B01;
    regs.cx = 0x4445;   // "DE"
    regs.dx = 0x5351;   // "SQ"
    pc::Intr(DosServices, regs);
    return regs.al() != 0xFF;
}

bool windowsEnhancedModePresent()
{
    pc::Registers regs;
    regs.ax = 0x1600;
    pc::Intr(Multiplex, regs);
    uint8_t answer = regs.al();
    return answer != 0x00 && answer != 0x01 && answer != 0x80 && answer != 0xFF;
}

struct TrueVersion {
    uint8_t major = 0;
    bool windowsNt = false;
};

TrueVersion trueDosVersion()
{
    pc::Registers regs;
    regs.ax = 0x3306;
    pc::Intr(DosServices, regs);
    return {regs.bl(), regs.bx == 0x3205};   // NT's DOS box reports 5.50
}

} // namespace

void DetectMultitasker()
{
    MultitaskerKind = NoMultitasker;
    uint8_t major = dosMajorVersion();
    bool os2 = isOs2Version(major);
    bool desqview = !os2 && desqviewPresent();
    bool windows = !desqview && !os2 && windowsEnhancedModePresent();
    TrueVersion trueVersion;
    if (!desqview && !os2 && !windows && major >= 5 && major <= 9)
        trueVersion = trueDosVersion();

    if (desqview)
        MultitaskerKind = DesqviewMultitasker;
    else if (windows)
        MultitaskerKind = WindowsMultitasker;
    else if (os2)
        MultitaskerKind = Os2Multitasker;
    else if (trueVersion.windowsNt)
        MultitaskerKind = WindowsNtMultitasker;
    else if (trueVersion.major >= 5)
        MultitaskerKind = Dos5Multitasker;
}
