/*
 * Checks the small text helpers on their edge values, and FileExists against a scratch directory
 * that stands in for drive C.
 */
#include <gtest/gtest.h>

#include <climits>

#include "local/TextHelpers.h"
#include "dos/DosFile.h"
#include "dos/DosProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

namespace {

TEST(TextHelpersTest, UpperCaseChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCaseText("john q. public"), "JOHN Q. PUBLIC");
    // The characters @ [ ` { sit directly beside the letter ranges in ASCII, so a range that is
    // one too wide shows here.
    EXPECT_EQ(UpperCaseText("MiXeD 09 @[`{"), "MIXED 09 @[`{");
    EXPECT_EQ(UpperCaseText("\x81\x84\xe1z"), "\x81\x84\xe1Z");   // above 127 unchanged
    EXPECT_EQ(UpperCaseText(""), "");
}

TEST(TextHelpersTest, DecimalTextHasNoPaddingAndAMinusForNegatives)
{
    EXPECT_EQ(DecimalText(0), "0");
    EXPECT_EQ(DecimalText(7), "7");
    EXPECT_EQ(DecimalText(-45), "-45");
    EXPECT_EQ(DecimalText(INT16_MAX), "32767");
    // -32768 has no positive counterpart in 16 bits, so the sign cannot be split off by negating
    // in that width.
    EXPECT_EQ(DecimalText(INT16_MIN), "-32768");
}

TEST(TextHelpersTest, FileExistsOpensAndClosesWithoutLeavingAnError)
{
    testing_support::BootTestMachine();
    testing_support::ScratchDirectory scratch;
    // Mixed case on the host, upper case in the DOS paths below: the look-up must ignore case.
    scratch.write("Screens/Welcome.Ans", "hello\r\n");
    scratch.makeDirectory("Empty");
    pc::SetTestEnvironment("KESTRIVA_DRIVE_C", scratch.path());

    EXPECT_TRUE(FileExists("C:\\SCREENS\\WELCOME.ANS"));
    EXPECT_FALSE(FileExists("C:\\SCREENS\\MISSING.ANS"));
    EXPECT_FALSE(FileExists("C:\\NOWHERE\\WELCOME.ANS"));
    EXPECT_FALSE(FileExists("C:\\EMPTY"));   // a directory is no file

    // A failed look-up leaves the next file operation unaffected.
    dos::DosTextFile file;
    ASSERT_EQ(file.open("C:\\SCREENS\\WELCOME.ANS"), dos::DosError::None);
    std::string line;
    ASSERT_TRUE(file.readLine(line));
    EXPECT_EQ(line, "hello");
}

} // namespace
