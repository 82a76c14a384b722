/*
 * Checks the text helpers at their edges: which bytes upper-casing touches, and decimal output at
 * the 16-bit limits.
 */
#include <gtest/gtest.h>

#include <climits>

#include "bbsfiles/Cp437Text.h"

namespace {

using bbsfiles::DecimalText;
using bbsfiles::UpperCaseText;

TEST(Cp437TextTest, UpperCaseChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCaseText("john q. public"), "JOHN Q. PUBLIC");
    // The four signs sit just before and after the two ASCII letter ranges, so a bound off by one
    // shows here.
    EXPECT_EQ(UpperCaseText("MiXeD 09 @[`{"), "MIXED 09 @[`{");
    EXPECT_EQ(UpperCaseText("\x81\x84\xe1z"), "\x81\x84\xe1Z");   // above 127 unchanged
    EXPECT_EQ(UpperCaseText(""), "");
}

TEST(Cp437TextTest, DecimalTextHasNoPaddingAndAMinusForNegatives)
{
    EXPECT_EQ(DecimalText(0), "0");
    EXPECT_EQ(DecimalText(7), "7");
    EXPECT_EQ(DecimalText(-45), "-45");
    EXPECT_EQ(DecimalText(INT16_MAX), "32767");
    EXPECT_EQ(DecimalText(INT16_MIN), "-32768");
}

} // namespace
