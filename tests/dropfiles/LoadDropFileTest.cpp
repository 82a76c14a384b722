// The readers as LoadDropFile runs them: every BBS type reaches its reader,
// the names come out upper-cased and the minutes capped; and every reader
// takes hostile files (garbage, endless lines, odd line ends) without a
// read out of bounds.
#include <random>
#include <string>
#include <vector>

#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/DropFileReaders.h"
#include "tests/dropfiles/DropFileTesting.h"

using namespace dropfile_testing;

namespace {

// Drives LoadDropFile through the global DoorSession: BbsType picks the reader, the reader fills
// the session from a file in the test's folder, and the tests compare the fields. Each case of a
// table resets the session before it places its file, sets BbsType and loads, as values left by
// one reader would pass for the next one's. Where a halt is to be checked, the call goes through
// RunReader, which returns it as an outcome.
class LoadDropFileTest : public DropFileTest {};

struct Family {
    uint8_t bbsType;
    const char* fileName;
    // True for the readers that need a whole 128-byte record and halt the door without one; the
    // text readers must get through any contents.
    bool binary;
};

// Types 3, 7 and 9 share one file name, and 6 and 10 another, so the type and not the name decides
// how a file is read.
const Family Families[] = {
    {3, "DORINFO1.DEF", false}, {4, "PCBOARD.SYS", true},  {5, "CHAIN.TXT", false},  {6, "PCBoard.Sys", true},
    {7, "DORINFO1.DEF", false}, {8, "INFO.BBS", false},    {9, "DORINFO1.DEF", false}, {10, "PCBoard.Sys", true},
    {11, "DOOR.SYS", false},    {12, "SFDOORS.DAT", false}, {13, "JUMPER.DAT", false}, {14, "TRIBBS.SYS", false},
};

std::string garbage(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        char c = static_cast<char>(random() & 0xFF);
        // Byte 26 is Ctrl-Z, which ends a text file: one early in the garbage would keep the rest
        // from being read. Skipped bytes do not count towards the size.
        if (c != 26)
            bytes.push_back(c);
    }
    return bytes;
}

} // namespace

TEST_F(LoadDropFileTest, EachBbsTypeRunsItsReader)
{
    struct Case {
        uint8_t bbsType;
        const char* folder;
        // Two folders are read by two types each to show that the readers differ: dorinfo-node12
        // gives graphics 4 under type 3 but 3 under type 7, and pcboard15-rip gives 5 under type 6
        // but 1 under type 10.
        Expected expected;
    } cases[] = {
        {3, "dorinfo-node12", {.first = "TAWNY", .comPort = 3, .graphics = 4, .colorCodeOne = true}},
        {4, "pcboard12-remote", {.first = "NIGHT", .baudRate = 2400, .minutes = 50}},
        {5, "samples/chaintxt-remote", {.first = "ANTONIN", .minutes = 37}},
        {6, "pcboard15-rip", {.first = "RED", .graphics = 5}},
        {7, "dorinfo-node12", {.first = "TAWNY", .graphics = 3, .colorCodeOne = false}},
        {8, "infobbs-remote", {.first = "RED", .last = "FOXHOLLOW", .baudRate = 38400}},
        {9, "samples/dorinfo1-remote", {.first = "JASON", .graphics = 3, .colorCodeOne = true}},
        {10, "pcboard15-rip", {.first = "RED", .graphics = 1}},
        {11, "samples/doorsys-local", {.first = "BEAN", .local = true, .minutes = 452}},
        {12, "sfdoors-remote", {.first = "NIGHT", .baudRate = 14400}},
        {13, "jumper-remote", {.first = "GREY", .baudRate = 57600}},
        {14, "tribbs-locked", {.first = "BARN", .lockedBaud = 38400, .node = 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        resetSession();
        useFixtureFolder(c.folder);
        DoorSession.BbsType = c.bbsType;
        DoorSession.NodeNumber = 12;
        ReaderOutcome outcome = RunReader(LoadDropFile);
        EXPECT_FALSE(outcome.halted) << outcome.errorLine;
        // The TRIBBS.SYS reader takes the node from its file (3 here); the others must leave the
        // number set above alone.
        if (c.bbsType != 14) {
            EXPECT_EQ(DoorSession.NodeNumber, 12);
        }
        ExpectSession(c.expected);
    }
}

TEST_F(LoadDropFileTest, MinutesCappedAtMaxMinutes)
{
    // The result is the smallest of the count, MaxMinutes and 32767. Nothing is capped from below:
    // -5 stays -5.
    struct Case {
        const char* minutes;
        uint16_t maxMinutes;
        int expected;
    } cases[] = {{"2000", 999, 999}, {"2000", 30, 30}, {"10", 999, 10}, {"-5", 999, -5}, {"32767", 40000, 32767},
                 // Beyond 16 bits: capped, never cut to a negative count
                 // that would end the session at once.
                 {"40000", 999, 999}, {"65535", 999, 999}, {"99999", 30, 30}, {"99999", 40000, 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        resetSession();
        std::vector<std::string> lines(20, "x");
        lines[0] = "COM1:";
        lines[9] = "night owl";
        lines[18] = c.minutes;
        writeLines("DOOR.SYS", lines);
        DoorSession.BbsType = 11;
        DoorSession.MaxMinutes = c.maxMinutes;
        LoadDropFile();
        EXPECT_EQ(DoorSession.MinutesLeft, c.expected);
    }
}

TEST_F(LoadDropFileTest, LongLinesCountAsOneLineWhateverTheLineEnd)
{
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
        resetSession();
        // The fields are found by line number. Were a 5000-character line split into several, the
        // speed, name and minutes set below would move to later lines and be missed.
        std::vector<std::string> lines(20, std::string(5000, 'w'));
        lines[0] = "COM3:";
        lines[4] = "2400";
        lines[9] = "long " + std::string(5000, 'n');
        lines[18] = "30";
        lines[19] = "GR";
        writeLines("DOOR.SYS", lines, lineEnd);
        DoorSession.BbsType = 11;
        LoadDropFile();
        ExpectSession({.first = "LONG", .last = std::string(30, 'N'), .comPort = 3, .baudRate = 2400,
                       .local = false, .minutes = 30, .graphics = 3});
    }
}

TEST_F(LoadDropFileTest, ACtrlZEndsTheFile)
{
    // The port and the minutes stand behind the Ctrl-Z, so both stay 0, and port 0 makes the
    // caller local in spite of the speed of 2400.
    writeFile("SFDOORS.DAT", JoinLines({"1", "night owl", "x", "x", "2400"}) + "\x1a" + JoinLines({"1", "30"}));
    DoorSession.BbsType = 12;
    LoadDropFile();
    ExpectSession({.first = "NIGHT", .comPort = 0, .baudRate = 2400, .local = true, .minutes = 0});
}

TEST_F(LoadDropFileTest, HostileFilesNeverReadOutOfBounds)
{
    // The numbers overflow on purpose: twenty nines exceed 64 bits, nine hex digits need 36, and
    // -2147483649 is one below the 32-bit minimum.
    const std::vector<std::string> contents = {
        "",
        "\r",
        std::string(3, '\n'),
        garbage(100, 1),                       // shorter than a record
        garbage(4096, 2),
        garbage(100000, 3),
        std::string(70000, '9'),               // one endless number
        JoinLines(std::vector<std::string>(5000, std::string(300, '\0'))),
        JoinLines(std::vector<std::string>(40, "99999999999999999999")),
        JoinLines(std::vector<std::string>(40, "$FFFFFFFFF")),
        JoinLines(std::vector<std::string>(40, "-2147483649")),
        JoinLines(std::vector<std::string>(40, "BAUD")),
        JoinLines(std::vector<std::string>(40, " ")),
    };
    for (const Family& family : Families) {
        for (std::size_t i = 0; i < contents.size(); ++i) {
            SCOPED_TRACE(std::string(family.fileName) + " content " + std::to_string(i));
            resetSession();
            writeFile(family.fileName, contents[i]);
            DoorSession.BbsType = family.bbsType;
            ReaderOutcome outcome = RunReader(LoadDropFile);
            // Taken from the size, not the index: the forty one-space lines are also too short, at
            // most 120 bytes even with two-byte line ends.
            bool wholeRecord = contents[i].size() >= 128;
            EXPECT_EQ(outcome.halted, family.binary && !wholeRecord) << outcome.errorLine;
            EXPECT_EQ(outcome.exitCode, 0);
            EXPECT_LE(DoorSession.UserFirstName.size(), 30u);
            EXPECT_LE(DoorSession.UserLastName.size(), 30u);
            EXPECT_LE(DoorSession.SysopFirstName.size(), 30u);
            EXPECT_LE(DoorSession.SysopLastName.size(), 30u);
            // An upper bound only, as negative minutes are let through.
            EXPECT_LE(DoorSession.MinutesLeft, 999);
            // File names are matched without regard to case, so a PCBOARD.SYS left here could be
            // found in place of the next PCBoard.Sys.
            removeFile(family.fileName);
        }
    }
}
