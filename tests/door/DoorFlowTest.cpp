/*
 * Runs the whole door as a local logon and checks the exit code and the characters and colours
 * left on the screen. The fixture boots the machine and writes the control file and the screen
 * file; a test then sets up the configuration and the last-callers file and starts the door with
 * its keys queued. The configuration reaches the disk at the start of a run, so changes to it must
 * come before runDoor. Files stay in the installation between two runs of one test, while a second
 * boot gives the next run a fresh machine and clock.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "machine/Keyboard.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

using testing_support::CallerEntry;
using testing_support::CellAttr;
using testing_support::CellChar;
using testing_support::DoorInstallation;
using testing_support::ScreenRow;
using testing_support::TextAt;

namespace {

// GoogleTest builds a new fixture for each test, so neither a changed configuration nor a written
// file carries over to the next test.
class DoorFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        config = testing_support::PlainConfig();
        install.writeControlFile("BBSTYPE LOCAL\r\nSTATUS OFF\r\n");
        install.writeScreen("\x1b[2J\x1b[1;1HLAST CALLERS\x1a trailer never shown");
    }

    // Runs the whole door as a local logon: Enter at the name prompt, then
    // the given keys.
    int runDoor(const std::string& keys)
    {
        // Written here and not in SetUp, so that a test can change config first and a later run in
        // the same test picks up further changes.
        install.writeConfig(config);
        install.prepareRun();
        // The keys must be queued before the run, because RunDoorProgram returns only when the
        // door has ended.
        pc::TypeWhenIdle("\r" + keys);
        return testing_support::RunDoorProgram();
    }

    kestriva::ConfigRecord config;
    DoorInstallation install;
};

TEST_F(DoorFlowTest, OnePageOfCallersIsDrawnOverTheScreenWithTheColourFade)
{
    // Each record covers special values: Bob's rate 0 is drawn as LOCAL, his 1 in the last number
    // column as NEW and his empty town as blanks, while Cy's -1 stays a plain number.
    install.writeCallers({
        {"Alice Example", "Ally", "Springfield", 14400, 12, "10:01", "10:31", 0},
        {"Bob Local", "Bobby", "", 0, 1, "11:00", "11:05", 0},
        {"Cy Negative", "Cy", "Nowhere", 2400, -1, "12:00", "12:30", 0},
    });
    EXPECT_EQ(runDoor("x"), 0);

    EXPECT_EQ(TextAt(1, 1, 12), "LAST CALLERS");
    EXPECT_EQ(TextAt(13, 1, 8), "        ");   // nothing after the Ctrl-Z
    // Positions are given as column, then row, both counted from 1: this is row 3, where the list
    // starts.
    EXPECT_EQ(TextAt(1, 3, 13), "Alice Example");
    EXPECT_EQ(TextAt(30, 3, 11), "Springfield");
    EXPECT_EQ(TextAt(50, 3, 5), "14400");
    EXPECT_EQ(TextAt(60, 3, 5), "10:01");
    EXPECT_EQ(TextAt(66, 3, 5), "10:31");
    EXPECT_EQ(TextAt(72, 3, 2), "12");
    EXPECT_EQ(TextAt(50, 4, 5), "LOCAL");
    EXPECT_EQ(TextAt(72, 4, 3), "NEW");
    EXPECT_EQ(TextAt(30, 4, 5), "     ");
    EXPECT_EQ(TextAt(72, 5, 2), "-1");

    // The colours follow the position in the name: A is 15, "li" 10, "ce" 2, and the space and the
    // E after it 8.
    const uint8_t fade[] = {15, 10, 10, 2, 2, 8, 8};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CellAttr(1 + i, 3), fade[i]) << "position " << i + 1;

    EXPECT_EQ(TextAt(41, 23, 3), "BYE");
    EXPECT_EQ(CellAttr(41, 23), 9);
    EXPECT_EQ(CellAttr(43, 23), 15);   // the shine ends on the last character
    EXPECT_EQ(CellAttr(1, 23) & 0x0F, 0);   // the prompt was erased black on black
}

TEST_F(DoorFlowTest, FullPagesWaitForAKeyAndStartOnAFreshScreen)
{
    // Rows 3 and 4 hold two callers a page, so five callers make pages of two, two and one.
    config.FirstRow = 3;
    config.LastRow = 4;
    std::vector<CallerEntry> callers;
    for (const char* name : {"One", "Two", "Three", "Four", "Five"})
        callers.push_back({name, name, "", 2400, 5});
    install.writeCallers(callers);
    // Two keys go to the page breaks and the third to the closing prompt. Five is then alone on
    // row 3, and the blank row 4 shows that Four was cleared away.
    EXPECT_EQ(runDoor("abc"), 0);
    EXPECT_EQ(TextAt(1, 3, 4), "Five");
    EXPECT_EQ(TextAt(1, 4, 4), "    ");
    EXPECT_EQ(TextAt(1, 1, 12), "LAST CALLERS");
}

TEST_F(DoorFlowTest, APageEndingWithTheLastRecordNeedsNoExtraKey)
{
    // Two records fill rows 3 and 4 exactly, so the page is full at the moment the file ends.
    config.FirstRow = 3;
    config.LastRow = 4;
    install.writeCallers({{"One", "", "", 2400, 5}, {"Two", "", "", 2400, 5}});
    // One key for the closing prompt; a page break would have taken it and
    // left the door waiting for ever (the test clock would run out of keys).
    EXPECT_EQ(runDoor("x"), 0);
    EXPECT_EQ(TextAt(1, 4, 3), "Two");
}

TEST_F(DoorFlowTest, WhoIsListedDependsOnLocalCallsAndTheHiddenFlag)
{
    struct Case {
        const char* localCalls;
        uint16_t hiddenFlag;
        const char* shown;   // first letters of the listed callers, in order
    };
    // Records flagged 0 are listed with either setting, flag 1 needs a hidden flag of 1, and flag
    // 2 is listed in no case. The texts are compared exactly: "HiDE THEM" drops the rate 0 caller,
    // but "HIDE THEM" or an empty text lists nobody.
    const Case cases[] = {
        {"SHOW THEM", 0, "AL"},
        {"SHOW THEM", 1, "AHL"},
        {"HiDE THEM", 1, "AH"},
        {"HIDE THEM", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        testing_support::BootTestMachine();
        config.LocalCalls.assign(c.localCalls);
        config.HiddenFlag = c.hiddenFlag;
        install.writeCallers({
            {"Active", "", "", 2400, 3, "", "", 0},
            {"Hidden", "", "", 2400, 3, "", "", 1},
            {"Flagged", "", "", 2400, 3, "", "", 2},
            {"Local", "", "", 0, 3, "", "", 0},
        });
        EXPECT_EQ(runDoor("x"), 0);
        std::string shown;
        // Four records can fill at most rows 3 to 6; a blank row adds no letter.
        for (int row = 3; row < 3 + 4; ++row)
            if (CellChar(1, row) != ' ')
                shown.push_back(static_cast<char>(CellChar(1, row)));
        EXPECT_EQ(shown, c.shown) << c.localCalls << " / " << c.hiddenFlag;
    }
}

TEST_F(DoorFlowTest, ControlBytesTypedByOtherCallersAreDrawnAsVisibleSubstitutes)
{
    // HANDLE puts the second field in the name column, and that is where this record has its
    // escape sequence. Each control byte becomes one '?', so the text keeps its length.
    config.NameKind.assign("HANDLE");
    install.writeCallers({{"", "Evil\x1b[2J", "Town\x07\x0c", 2400, 3, "1\x1b:00", "", 0}});
    EXPECT_EQ(runDoor("x"), 0);
    EXPECT_EQ(TextAt(1, 3, 8), "Evil?[2J");
    EXPECT_EQ(TextAt(30, 3, 6), "Town??");
    EXPECT_EQ(TextAt(60, 3, 5), "1?:00");
    EXPECT_EQ(TextAt(1, 1, 12), "LAST CALLERS");   // no clear reached the screen
}

TEST_F(DoorFlowTest, NameKindAndFlashSelectWhatTheNameColumnShows)
{
    install.writeCallers({{"Real Name", "Alias", "", 2400, 3}});
    config.NameKind.assign("HANDLE");
    config.NameEffect.assign("FLASH   ");
    EXPECT_EQ(runDoor("x"), 0);
    EXPECT_EQ(TextAt(1, 3, 9), "Alias    ");
    EXPECT_EQ(CellAttr(1, 3), 15);

    testing_support::BootTestMachine();
    config.NameKind.assign("NAME");   // without its two spaces: no name at all
    EXPECT_EQ(runDoor("x"), 0);
    EXPECT_EQ(TextAt(1, 3, 9), "         ");
}

TEST_F(DoorFlowTest, DateIsDrawnDayMonthYearWithoutPadding)
{
    config.DateMode = 0;
    install.writeCallers({{"One", "", "", 2400, 3}});
    // Boots again to replace the clock set in SetUp: 5 March 1996 must come out as "5.3.1996",
    // without leading zeros.
    testing_support::BootTestMachine({1996, 3, 5, 2}, {10, 0, 0, 0});
    EXPECT_EQ(runDoor("x"), 0);
    EXPECT_EQ(TextAt(60, 1, 8), "5.3.1996");
    EXPECT_EQ(CellAttr(60, 1), 14);
    EXPECT_EQ(CellAttr(61, 1), 12);
}

TEST_F(DoorFlowTest, EmptyOrRaggedLastCallersFilesAreNoError)
{
    install.writeCallers({});
    EXPECT_EQ(runDoor("x"), 0);
    EXPECT_EQ(TextAt(1, 3, 5), "     ");

    testing_support::BootTestMachine();
    // The 50 extra bytes follow two whole records and must not appear as a third caller on row 5.
    install.writeCallers({{"One", "", "", 2400, 3}, {"Two", "", "", 2400, 3}}, std::string(50, 'z'));
    EXPECT_EQ(runDoor("x"), 0);
    EXPECT_EQ(TextAt(1, 4, 3), "Two");
    EXPECT_EQ(TextAt(1, 5, 1), " ");
}

TEST_F(DoorFlowTest, MissingFilesEndWithTheRightCode)
{
    // The configuration record: an I/O error, non-zero.
    install.prepareRun();
    // The run is started by hand, since runDoor would write the configuration that has to be
    // absent here.
    pc::TypeWhenIdle("\r");
    EXPECT_NE(testing_support::RunDoorProgram(), 0);

    // The last-callers file: an I/O error after the session started.
    testing_support::BootTestMachine();
    EXPECT_NE(runDoor("x"), 0);

    // The control file: the door's own message, exit code 0.
    testing_support::BootTestMachine();
    std::filesystem::remove(install.root() / "KESTRIVA.CTL");
    // With the callers written, the control file is the one thing this run lacks.
    install.writeCallers({});
    EXPECT_EQ(runDoor("x"), 0);
    EXPECT_NE(ScreenRow(1).find("is missing!"), std::string::npos);
}

TEST_F(DoorFlowTest, ShortConfigurationRecordIsAnIoError)
{
    install.writeCallers({});
    install.prepareRun();
    // Again without runDoor, which would replace this record with a complete one.
    install.writeFile("KESTRIVA.DAT", std::string(2356, '\0'));
    pc::TypeWhenIdle("\r");
    EXPECT_NE(testing_support::RunDoorProgram(), 0);
}

} // namespace
