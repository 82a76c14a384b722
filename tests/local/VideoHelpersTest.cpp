/*
 * Checks how the video helpers tell the adapter, character height and cursor shape from BIOS
 * interrupt 10h. Some tests describe an adapter to the virtual PC's own BIOS and look at the
 * results; others put a scripted handler in its place to see the exact registers asked or to give
 * answers of their own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "local/VideoHelpers.h"
#include "dos/Bios.h"
#include "machine/Interrupts.h"
#include "tests/support/TestMachine.h"

namespace {

class VideoHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::BootTestMachine(); }

    // Answers as the adapter described, through the virtual PC's own BIOS.
    static void useAdapter(bool egaOrBetter, bool monochromeDisplay, uint16_t equipment, uint16_t height)
    {
        dos::BiosIdentity identity;
        identity.egaOrBetter = egaOrBetter;
        identity.monochromeDisplay = monochromeDisplay;
        identity.equipment = equipment;
        identity.characterHeight = height;
        dos::InstallBiosServices(identity);
    }
};

struct AdapterCase {
    const char* name;
    bool egaOrBetter;
    bool monochromeDisplay;
    uint16_t equipment;
    uint16_t fontHeight;
    uint8_t kind;
    uint16_t characterHeight;
    uint16_t cursorShape;
};

TEST_F(VideoHelpersTest, AdapterKindHeightAndNormalCursorFollowTheBiosAnswers)
{
    const AdapterCase cases[] = {
        {"VGA colour, 16-line font", true, false, 0x0020, 16, 3, 16, 0x0E0F},
        {"VGA colour, 14-line font", true, false, 0x0020, 14, 3, 14, 0x0C0D},
        {"VGA colour, 8-line font", true, false, 0x0020, 8, 3, 8, 0x0607},
        {"EGA on a monochrome display", true, true, 0x0030, 14, 2, 14, 0x0C0D},
        {"monochrome adapter", false, false, 0x0030, 16, 0, 14, 0x0C0D},
        {"monochrome bits among others", false, false, 0x00F1, 16, 0, 14, 0x0C0D},
        {"CGA 80x25", false, false, 0x0020, 16, 1, 8, 0x0607},
        {"CGA 40x25", false, false, 0x0010, 16, 1, 8, 0x0607},
        {"initial mode 0 counts as CGA", false, false, 0x0000, 16, 1, 8, 0x0607},
    };
    for (const AdapterCase& c : cases) {
        SCOPED_TRACE(c.name);
        useAdapter(c.egaOrBetter, c.monochromeDisplay, c.equipment, c.fontHeight);
        EXPECT_EQ(IsEgaOrBetter(), c.egaOrBetter);
        EXPECT_EQ(VideoAdapterKind(), c.kind);
        EXPECT_EQ(CharacterHeight(), c.characterHeight);
        // Hides the cursor first, so that CursorNormal has to bring back both the shape and the
        // visibility.
        CursorOff();
        CursorNormal();
        EXPECT_EQ(pc::CursorShape(), c.cursorShape);
        EXPECT_TRUE(pc::CursorVisible());
    }
}

TEST_F(VideoHelpersTest, CursorOffSetsStartLineBitFive)
{
    std::vector<pc::Registers> calls;
    // Setting a service returns the one before it. The recorder passes its calls on to that one;
    // otherwise the cursor would not really go off and the last check would fail.
    pc::InterruptService bios = pc::SetInterruptService(0x10, nullptr);
    pc::SetInterruptService(0x10, [&](pc::Registers& r) {
        calls.push_back(r);
        bios(r);
    });
    CursorOff();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ah(), 0x01);
    EXPECT_EQ(calls[0].cx, 0x2000);
    EXPECT_FALSE(pc::CursorVisible());
}

// The question goes out with BX = 0010h, so that value coming back means nobody answered. The last
// case changes BH alone, which shows that comparing BL is not enough.
TEST_F(VideoHelpersTest, EgaIsRecognisedByAnyChangeOfBx)
{
    struct Answer {
        const char* name;
        uint16_t bx;   // what the scripted BIOS leaves in BX after 12h/10h
        bool ega;
    };
    const Answer answers[] = {
        {"untouched", 0x0010, false},
        {"memory size changed only", 0x0003, true},
        {"monochrome display, BL kept", 0x0110, true},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        pc::SetInterruptService(0x10, [&](pc::Registers& r) {
            if (r.ah() == 0x12 && r.bl() == 0x10)
                r.bx = a.bx;
        });
        EXPECT_EQ(IsEgaOrBetter(), a.ega);
    }
}

TEST_F(VideoHelpersTest, FontHeightIsAskedOfTheCharacterGenerator)
{
    std::vector<pc::Registers> calls;
    pc::SetInterruptService(0x10, [&](pc::Registers& r) {
        calls.push_back(r);
        // The adapter must first pass as EGA, since only then is the font height asked for.
        if (r.ah() == 0x12 && r.bl() == 0x10)
            r.bx = 0x0003;
        else if (r.ax == 0x1130 && r.bh() == 0)
            r.cx = 19;
    });
    EXPECT_EQ(CharacterHeight(), 19);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().ax, 0x1130);
    EXPECT_EQ(calls.back().bh(), 0);
}

} // namespace
