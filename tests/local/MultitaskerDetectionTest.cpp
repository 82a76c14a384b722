/*
 * Runs DetectMultitasker against scripted answers of DOS (interrupt 21h) and the multiplex
 * interrupt (2Fh) and checks both the kind it stores in MultitaskerKind and which questions it
 * asked. The DOS version comes first, then DESQview, then Windows, then the true version, and a
 * hit ends the search. The last test runs it on the virtual PC's own services instead of the
 * script.
 */
#include <gtest/gtest.h>

#include <vector>

#include "local/MultitaskerDetection.h"
#include "dos/Bios.h"
#include "machine/Interrupts.h"
#include "tests/support/TestMachine.h"

namespace {

// Scripted DOS and multiplex answers, with every call recorded.
struct ScriptedDos {
    uint8_t major = 6;
    uint8_t desqviewAl = 0xFF;   // AL after 2B01h; FFh is "no DESQview"
    uint8_t windowsAl = 0x00;    // AL after 2Fh 1600h
    // BL is the major and BH the minor version: 1606h is 6 and 16h = 22, so 6.22, and 3205h is 5
    // and 32h = 50, so 5.50.
    uint16_t trueVersionBx = 0x1606;

    std::vector<pc::Registers> dosCalls;
    std::vector<pc::Registers> multiplexCalls;

    // The handlers keep a pointer to this object, so it must stay alive and in place while calls
    // may come. Each call is stored before the answer is put in, so the lists hold the registers
    // as the caller set them.
    void install()
    {
        pc::SetInterruptService(0x21, [this](pc::Registers& r) {
            dosCalls.push_back(r);
            if (r.ah() == 0x30)
                r.setAl(major);
            else if (r.ax == 0x2B01)
                r.setAl(desqviewAl);
            else if (r.ax == 0x3306)
                r.bx = trueVersionBx;
        });
        pc::SetInterruptService(0x2F, [this](pc::Registers& r) {
            multiplexCalls.push_back(r);
            if (r.ax == 0x1600)
                r.setAl(windowsAl);
        });
    }

    // Compares the whole AX, so a version call with another AL than 0 would not count as 3000h.
    bool askedDos(uint16_t ax) const
    {
        for (const pc::Registers& r : dosCalls)
            if (r.ax == ax)
                return true;
        return false;
    }
};

struct DetectionCase {
    const char* name;
    uint8_t major, desqviewAl, windowsAl;
    uint16_t trueVersionBx;
    uint8_t kind;
    bool asksDesqview, asksWindows, asksTrueVersion;
};

// In the DESQview row Windows would answer too, but is never asked. The true version is asked for
// majors 5, 6 and 9 but not for 4 or 11, and its BL then decides: below 5 gives kind 0, and 3205h
// gives kind 4.
TEST(MultitaskerDetectionTest, FindsTheEnvironmentInOrderAndAsksOnlyWhatIsNeeded)
{
    const DetectionCase cases[] = {
        {"plain DOS 6.22", 6, 0xFF, 0x00, 0x1606, 5, true, true, true},
        {"DESQview on DOS 6", 6, 0x00, 0x03, 0x1606, 1, true, false, false},
        {"DESQview answering any AL but FFh", 6, 0x02, 0x00, 0x1606, 1, true, false, false},
        {"OS/2 1.x", 10, 0x00, 0x03, 0x3205, 3, false, false, false},
        {"OS/2 2.x", 20, 0xFF, 0x00, 0x1606, 3, false, false, false},
        {"Windows enhanced mode", 6, 0xFF, 0x03, 0x1606, 2, true, true, false},
        {"Windows answer 01h is no Windows", 6, 0xFF, 0x01, 0x1606, 5, true, true, true},
        {"Windows answer 80h is no Windows", 6, 0xFF, 0x80, 0x1606, 5, true, true, true},
        {"Windows answer FFh is no Windows", 6, 0xFF, 0xFF, 0x1606, 5, true, true, true},
        {"Windows NT prompt", 5, 0xFF, 0x00, 0x3205, 4, true, true, true},
        {"true version below 5", 5, 0xFF, 0x00, 0x0004, 0, true, true, true},
        {"DOS 4 makes no true-version call", 4, 0xFF, 0x00, 0x3205, 0, true, true, false},
        {"major 9 still asks the true version", 9, 0xFF, 0x00, 0x0007, 5, true, true, true},
        {"major 11 is past the version test", 11, 0xFF, 0x00, 0x0007, 0, true, true, false},
    };
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::BootTestMachine();
        ScriptedDos dos;
        dos.major = c.major;
        dos.desqviewAl = c.desqviewAl;
        dos.windowsAl = c.windowsAl;
        dos.trueVersionBx = c.trueVersionBx;
        dos.install();
        // No case expects 99, so a detection that stores nothing fails even where the expected
        // kind is 0.
        MultitaskerKind = 99;

        DetectMultitasker();

        EXPECT_EQ(MultitaskerKind, c.kind);
        EXPECT_TRUE(dos.askedDos(0x3000));
        EXPECT_EQ(dos.askedDos(0x2B01), c.asksDesqview);
        EXPECT_EQ(!dos.multiplexCalls.empty(), c.asksWindows);
        EXPECT_EQ(dos.askedDos(0x3306), c.asksTrueVersion);
    }
}

TEST(MultitaskerDetectionTest, DesqviewCheckCarriesItsSignature)
{
    testing_support::BootTestMachine();
    ScriptedDos dos;
    dos.install();
    DetectMultitasker();
    // Without this the loop would pass with nothing to check.
    ASSERT_TRUE(dos.askedDos(0x2B01));
    for (const pc::Registers& r : dos.dosCalls) {
        if (r.ax != 0x2B01)
            continue;
        // The ASCII letters "DE" in CX and "SQ" in DX, which the DESQview call requires.
        EXPECT_EQ(r.cx, 0x4445);
        EXPECT_EQ(r.dx, 0x5351);
    }
    ASSERT_EQ(dos.multiplexCalls.size(), 1u);
    EXPECT_EQ(dos.multiplexCalls[0].ax, 0x1600);
}

TEST(MultitaskerDetectionTest, TheVirtualPcReadsAsDosFiveOrLaterUnlessToldOtherwise)
{
    testing_support::BootTestMachine();
    DetectMultitasker();
    EXPECT_EQ(MultitaskerKind, Dos5Multitasker);

    // Only the identity changes; the second detection must replace the kind that the first one
    // left behind.
    dos::BiosIdentity desqview;
    desqview.desqview = true;
    dos::InstallBiosServices(desqview);
    DetectMultitasker();
    EXPECT_EQ(MultitaskerKind, DesqviewMultitasker);
}

} // namespace
