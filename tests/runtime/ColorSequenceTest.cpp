/*
 * Compares the text that three functions build for a colour change: foreground alone, background
 * alone and both together. Current colours are passed as arguments, so the cases need no booted
 * machine and do not depend on each other.
 */
#include <gtest/gtest.h>

#include "runtime/DoorOutput.h"

namespace {

struct ColorCase {
    uint8_t currentForeground, currentBackground, wanted;
    const char* bytes;
};

TEST(ColorSequenceTest, ForegroundChangesSendOnlyWhatTheTerminalNeeds)
{
    // Bold and blink can only be dropped by a reset, which also clears the background. So 14 to 3
    // on background 1 gives 0;36;44, while on black the 44 is not needed. 26 is 16 + 8 + 2: blink,
    // bold and green.
    const ColorCase cases[] = {
        {7, 0, 14, "\x1b[1;33m"},     {14, 0, 3, "\x1b[0;36m"},   {14, 1, 3, "\x1b[0;36;44m"},
        {3, 1, 26, "\x1b[1;5;32m"},   {12, 0, 7, "\x1b[0m"},      {12, 2, 7, "\x1b[0;37;42m"},
        {12, 0, 27, "\x1b[5;36m"},    {1, 0, 4, "\x1b[31m"},      {20, 0, 21, "\x1b[35m"},
        {9, 3, 17, "\x1b[0;5;34;46m"}, {25, 0, 10, "\x1b[0;1;32m"}, {2, 0, 18, "\x1b[5;32m"},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(ColorSequence(c.wanted, c.currentForeground, c.currentBackground), c.bytes)
            << int(c.currentForeground) << "/" << int(c.currentBackground) << " -> " << int(c.wanted);
}

TEST(ColorSequenceTest, BackgroundChangesResetOnlyForLightGreyOnBlack)
{
    EXPECT_EQ(BackgroundSequence(4, 7), "\x1b[41m");
    EXPECT_EQ(BackgroundSequence(0, 14), "\x1b[40m");
    // Light grey on black is the terminal's reset state, so a bare reset does. Under 14 it would
    // lose the bold yellow.
    EXPECT_EQ(BackgroundSequence(0, 7), "\x1b[0m");
}

TEST(ColorSequenceTest, PairsSendForegroundAndBackgroundInOneSequence)
{
    // After a reset black need not be named (15 to 2 on 0), but without one it is sent as 40 (0 to
    // 11 on 0).
    const ColorCase cases[] = {
        // currentForeground, wanted background (in the second slot), wanted foreground
        {7, 1, 15, "\x1b[1;37;44m"}, {15, 0, 2, "\x1b[0;32m"}, {15, 4, 2, "\x1b[0;32;41m"},
        {7, 6, 0, "\x1b[30;43m"},    {0, 0, 11, "\x1b[1;36;40m"}, {0, 0, 7, "\x1b[0m"},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(ColorPairSequence(c.wanted, c.currentBackground, c.currentForeground), c.bytes)
            << int(c.currentForeground) << " -> " << int(c.wanted) << "/" << int(c.currentBackground);
}

} // namespace
