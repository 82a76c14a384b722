/*
 * Checks that the palette can be saved, scaled to a level and faded through the VGA DAC. The
 * fixture loads an unusual palette first and then calls SavePalette, in that order, since levels
 * and fades are worked out from the saved copy.
 */
#include <gtest/gtest.h>

#include "machine/Clock.h"
#include "machine/IoBus.h"
#include "machine/VgaDac.h"
#include "setup/Palette.h"
#include "tests/support/TestMachine.h"

namespace {

// A palette unlike the standard one, written through the DAC's ports.
void LoadOddPalette()
{
    // Port 3C8h selects the first entry. After that, each three writes to 3C9h give red, green and
    // blue and move on to the next entry, so the index is sent once.
    pc::OutPort(0x3C8, 0);
    for (int i = 0; i < 64; ++i) {
        pc::OutPort(0x3C9, static_cast<uint8_t>(63 - i));
        pc::OutPort(0x3C9, static_cast<uint8_t>(i));
        pc::OutPort(0x3C9, static_cast<uint8_t>((i * 7) % 64));
    }
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        LoadOddPalette();
        kestriva::SavePalette();
    }
};

TEST_F(PaletteTest, SavedPaletteIsReadBackThroughThePorts)
{
    for (int i = 0; i < 64; ++i) {
        const kestriva::PaletteEntry& saved = kestriva::SavedPalette()[static_cast<std::size_t>(i)];
        EXPECT_EQ(saved.red, 63 - i);
        EXPECT_EQ(saved.green, i);
        EXPECT_EQ(saved.blue, (i * 7) % 64);
    }
}

TEST_F(PaletteTest, LevelScalesEveryEntryRoundingDown)
{
    struct Case {
        uint8_t level;
        int entry;
        pc::DacColor want;
    };
    // Each colour is saved * level / 63 in whole numbers: 58 * 31 / 63 is 28.5 and becomes 28.
    // Level 63 follows level 0 on purpose, since scaling the current black instead of the saved
    // colours would leave it black.
    const Case cases[] = {
        {0, 5, {0, 0, 0}},
        {63, 5, {58, 5, 35}},
        {31, 5, {58 * 31 / 63, 5 * 31 / 63, 35 * 31 / 63}},   // 28, 2, 17
        {1, 0, {1, 0, 0}},                                     // 63 * 1 / 63
        {62, 63, {0, 62, 57 * 62 / 63}},
    };
    for (const Case& c : cases) {
        kestriva::SetPaletteLevel(c.level);
        EXPECT_EQ(pc::DacEntry(c.entry), c.want) << "level " << int(c.level) << " entry " << c.entry;
    }
}

TEST_F(PaletteTest, FadesTakeSixtyFourStepsAndEndAtTheirLevel)
{
    uint64_t start = pc::MonotonicMs();
    kestriva::FadeOut();
    EXPECT_EQ(pc::MonotonicMs() - start, 64u * kestriva::FadeStepDelay);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(pc::DacEntry(i), (pc::DacColor{0, 0, 0}));
    kestriva::FadeIn();
    EXPECT_EQ(pc::MonotonicMs() - start, 128u * kestriva::FadeStepDelay);
    // The fade in starts from black and must reach the full saved colour: 63 - 10 = 53, 10, and 70
    // % 64 = 6.
    EXPECT_EQ(pc::DacEntry(10), (pc::DacColor{53, 10, 6}));
}

} // namespace
