// The reading rules every drop-file reader relies on: the number rule, the
// name split and reading numbered lines.
#include <string>

#include "runtime/DoorSession.h"
#include "runtime/DropFileRules.h"
#include "tests/dropfiles/DropFileTesting.h"

using namespace dropfile_testing;

// A text that breaks the rule gives 0 instead of an error, so a reader cannot tell a damaged field
// from a written zero.
TEST(ReadNumber, FollowsTheNumberRule)
{
    struct Case {
        std::string text;
        int32_t value;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"12", 12},
        {"   12", 12},
        {"12 ", 0},            // anything after the digits
        {"1.5", 0},
        {"1 2", 0},
        {"+7", 7},
        {"-7", -7},
        {" -5", -5},
        {"- 5", 0},
        {"-", 0},
        {"+", 0},
        {"\t5", 0},            // only spaces are skipped
        {"$1F", 31},
        {"$1f", 31},
        {"-$10", -16},
        {"$", 0},
        {"$G", 0},
        {"0x10", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"2147483648", 0},     // too large for 32 bits
        {"-2147483648", INT32_MIN},
        {"-2147483649", 0},
        {"99999999999999999999999999", 0},
        {"$FFFFFFFF", -1},     // 32 bits, read as signed
        {"$100000000", 0},
        {std::string("1\0", 2), 0},
        {"\xB3", 0},
    };
    // PrintToString escapes zero and high bytes, so a failing case can be recognised in the
    // output.
    for (const Case& c : cases)
        EXPECT_EQ(ReadNumber(c.text), c.value) << testing::PrintToString(c.text);
}

TEST(SplitName, FirstWordAndTheRestWithoutSeparators)
{
    using namespace std::string_literals;
    struct Case {
        std::string full;
        // True makes a zero byte separate words as a space does. Otherwise "NIGHT\0OWL" stays one
        // word and the last name is empty.
        bool zeroSeparates;
        std::string first;
        std::string last;
    } cases[] = {
        {"RED FOX HOLLOW", false, "RED", "FOXHOLLOW"},
        {"NIGHT OWL", false, "NIGHT", "OWL"},
        {"SYSOP", false, "SYSOP", ""},
        {"", false, "", ""},
        {" LEADING", false, "", "LEADING"},
        {"A  B ", false, "A", "B"},
        {"NIGHT\0OWL"s, false, "NIGHT\0OWL"s, ""},
        {"NIGHT\0OWL\0\0"s, true, "NIGHT", "OWL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.full));
        // Filled beforehand so that a name left unwritten fails: for "SYSOP" the last name must be
        // cleared, not skipped.
        std::string first = "old";
        std::string last = "old";
        SplitName(c.full, first, last, c.zeroSeparates);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

class DropFileLinesTest : public DropFileTest {};

TEST_F(DropFileLinesTest, NumberedLinesMissingLinesAndLongLines)
{
    // Mixes all three line ends and leaves the last line without one. The name is opened in
    // another case than it was written.
    writeFile("LINES.TXT", "one\r\ntwo\nthree\r" + std::string(300, 'x') + "\r\nfive");
    DropFileLines lines;
    ASSERT_TRUE(lines.open("lines.txt"));
    EXPECT_EQ(lines.line(2), "two");
    EXPECT_EQ(lines.line(3), "three");
    EXPECT_EQ(lines.line(4), std::string(255, 'x'));
    EXPECT_EQ(lines.line(5), "five");
    EXPECT_EQ(lines.line(6), "");
    EXPECT_EQ(lines.line(40), "");
    // Lines asked for past the end count as read, so the count is 40 although the file holds five.
    EXPECT_EQ(lines.linesRead(), 40);

    DropFileLines missing;
    EXPECT_FALSE(missing.open("NOSUCH.TXT"));
    // A failed open leaves a usable object whose lines are all empty.
    EXPECT_EQ(missing.line(3), "");
}
