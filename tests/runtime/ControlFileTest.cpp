/*
 * Writes control files into a test installation, runs ReadControlFile on them as a program of its
 * own and checks the DoorSession fields it leaves behind. read() does this for the plain name
 * KESTRIVA.CTL, while the tests of suffixes, fallback and folder length call ReadControlFile with
 * a path. A run starts again from the defaults, so one test can make many runs. The result is 0
 * both for a good file and for one that ends the program, so errors are told apart by the text on
 * screen row 1 or by the exit reports.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/DosProcess.h"
#include "runtime/ControlFile.h"
#include "runtime/DoorSession.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

using testing_support::DoorInstallation;

namespace {

class ControlFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestDoor();
        install.prepareRun();
        // Starts the test without switches, which matters to tests that call ReadControlFile
        // without going through read().
        dos::SetCommandLine({});
    }

    // The file and the command line must both be in place before the program runs. The default
    // empty argument list also clears the switches of an earlier call. The machine is not booted
    // here, so a test that looks for a message on row 1 after other runs has to boot it first.
    int read(const std::string& text, std::vector<std::string> arguments = {})
    {
        install.writeControlFile(text);
        dos::SetCommandLine(std::move(arguments));
        return testing_support::RunAsProgram([] { ReadControlFile("KESTRIVA.CTL"); });
    }

    DoorInstallation install;
};

TEST_F(ControlFileTest, CommentsAndBlankLinesLeaveTheDefaults)
{
    // Besides the real comment and the empty line, a line whose semicolon comes second and a line
    // of spaces are passed over without an error.
    ASSERT_EQ(read("; comment\r\n\r\nx;not a keyword either\r\n   \r\n"), 0);
    EXPECT_EQ(DoorSession.BbsType, 1);
    EXPECT_EQ(DoorSession.MaxMinutes, 999);
    EXPECT_EQ(DoorSession.InactivityMinutes, 0);
    EXPECT_TRUE(DoorSession.StatusLineOn);
    EXPECT_TRUE(DoorSession.LocalColor);
    EXPECT_EQ(DoorSession.SysopFirstName, DefaultSysopFirstName);
    EXPECT_EQ(DoorSession.SysopLastName, DefaultSysopLastName);
    EXPECT_EQ(DoorSession.LockedBaud, 0);
}

TEST_F(ControlFileTest, KeywordsFillTheSession)
{
    // Keywords and their values are accepted in upper or lower case. Spaces round a value are
    // trimmed, but those inside it stay, as the two in "Of  Keys" do.
    ASSERT_EQ(read("bbstype quick\r\n"
                   "SYSOPFIRST   The Keeper  \r\n"
                   "SysopLast Of  Keys\r\n"
                   "STATUS off\r\n"
                   "LOCKBAUD 38400\r\n"
                   "PORT2 2F8 3\r\n"
                   "PORT3 $3E8 5\r\n"
                   "PORT4\r\n"
                   "STATFORE 14\r\n"
                   "STATBACK 260\r\n"
                   "MAXTIME 30\r\n"
                   "inactivity 7\r\n"
                   "MONO\r\n"
                   "COLOR1\r\n"
                   "COMPORT 2\r\n"
                   "XFOSSIL\r\n"
                   "DIGI\r\n"
                   "  ;SEMICOLON keyword nobody knows\r\n"
                   "PAUSECODE ^P\r\n"),
              0);
    EXPECT_EQ(DoorSession.BbsType, 3);
    EXPECT_EQ(DoorSession.SysopFirstName, "The Keeper");
    EXPECT_EQ(DoorSession.SysopLastName, "Of  Keys");
    EXPECT_FALSE(DoorSession.StatusLineOn);
    EXPECT_EQ(DoorSession.LockedBaud, 38400);
    // Ports count from 1 and the arrays from 0, so PORT2 fills index 1. The base is read as
    // hexadecimal without a prefix, the interrupt number as it stands.
    EXPECT_EQ(DoorSession.PortBase[1], 0x2F8);
    EXPECT_EQ(DoorSession.PortIrq[1], 3);
    EXPECT_EQ(DoorSession.PortBase[2], 0);   // the value may not carry its own "$"
    EXPECT_EQ(DoorSession.PortIrq[2], 5);
    // PORT4 without values is no error and leaves both entries at 0.
    EXPECT_EQ(DoorSession.PortBase[3], 0);
    EXPECT_EQ(DoorSession.PortIrq[3], 0);
    EXPECT_EQ(DoorSession.StatusForeground, 14);
    // 260 is 256 + 4, so 4 remains.
    EXPECT_EQ(DoorSession.StatusBackground, 4);   // low 8 bits
    EXPECT_EQ(DoorSession.MaxMinutes, 30);
    EXPECT_EQ(DoorSession.InactivityMinutes, 7);
    EXPECT_FALSE(DoorSession.LocalColor);
    EXPECT_TRUE(DoorSession.ColorCodeOne);
    EXPECT_EQ(DoorSession.ComPort, 2);
    // The single keyword XFOSSIL sets this flag as well as the extended one.
    EXPECT_TRUE(DoorSession.UseFossil);
    EXPECT_TRUE(DoorSession.ExtendedFossil);
    EXPECT_TRUE(DoorSession.UseDigiBoard);
}

TEST_F(ControlFileTest, SwitchesAreReadFirstAndTheForcedModeWinsOverTheFile)
{
    ASSERT_EQ(read("BBSTYPE DOORSYS\r\nCOMPORT 3\r\n",
                   {"C:\\DOORS\\", "/l", "/b19200", "/c2", "/n7", "/pc:\\bbs", "/r", "/v", "/w", "/Xignored"}),
              0);
    // DOORSYS alone would give 11, as the last run below shows, but /l holds the type at 1.
    // COMPORT has no such protection, so the file's 3 replaces the 2 from /c2.
    EXPECT_EQ(DoorSession.BbsType, 1);
    EXPECT_EQ(DoorSession.LockedBaud, 19200);
    EXPECT_EQ(DoorSession.ComPort, 3);   // the file comes after the switches
    EXPECT_EQ(DoorSession.NodeNumber, 7);
    // The path is put in upper case and gets a closing backslash. One that already ends in a
    // backslash, as in the last run, does not get a second.
    EXPECT_EQ(DoorSession.DropFilePath, "C:\\BBS\\");
    EXPECT_TRUE(DoorSession.LocalRip);
    EXPECT_TRUE(DoorSession.LocalDisplayOff);
    EXPECT_TRUE(DoorSession.KeepNetworkKind);

    ASSERT_EQ(read("BBSTYPE DOORSYS\r\n", {"/F"}), 0);
    // /F forces type 0 in the same way, again over the file's DOORSYS.
    EXPECT_EQ(DoorSession.BbsType, 0);
    ASSERT_EQ(read("", {"/P" + std::string(300, 'd')}), 0);
    // The 300 letters are cut to 254 so that the backslash still fits, 255 characters in all.
    EXPECT_EQ(DoorSession.DropFilePath, std::string(254, 'D') + "\\");   // the backslash is kept
    ASSERT_EQ(read("BBSTYPE DOORSYS\r\nMAXTIME\r\n", {"/Pdrop\\"}), 0);
    EXPECT_EQ(DoorSession.BbsType, 11);
    EXPECT_EQ(DoorSession.MaxMinutes, 999);   // no number: the line is left out
    EXPECT_EQ(DoorSession.DropFilePath, "DROP\\");
}

TEST_F(ControlFileTest, EveryBbsTypeNameHasItsCode)
{
    const std::pair<const char*, int> names[] = {
        {"LOCAL", 1}, {"QUICK", 3},   {"PCB12", 4},    {"WWIV", 5},     {"PCB15", 6},
        {"RBBS", 7},  {"PHOENIX", 8}, {"DORINFO1", 9}, {"PCB14", 10},   {"DOORSYS", 11},
        {"SPITFIRE", 12}, {"2AM", 13}, {"TRIBBS", 14},
    };
    for (const auto& [name, code] : names) {
        ASSERT_EQ(read(std::string("BBSTYPE ") + name + "\r\n"), 0);
        EXPECT_EQ(DoorSession.BbsType, code) << name;
    }
}

TEST_F(ControlFileTest, InvalidParametersEndTheProgramWithTheirMessage)
{
    // A bad or absent word after BBSTYPE or STATUS ends the program, unlike a bad count after
    // MAXTIME, which just leaves its line out.
    for (const char* text : {"BBSTYPE MYSTIC\r\n", "BBSTYPE\r\n", "STATUS MAYBE\r\n"}) {
        // A fresh screen puts the message of this run on row 1, where it is looked for.
        testing_support::BootTestMachine();
        EXPECT_EQ(read(text), 0) << text;
        EXPECT_EQ(testing_support::ScreenRow(1).substr(0, 24), "ERROR: Invalid parameter") << text;
    }
}

TEST_F(ControlFileTest, SuffixSwitchRenamesTheFileAndTheFallbackIsTried)
{
    // The suffix goes between base name and extension.
    EXPECT_EQ(ControlFileNameWithSuffix("C:\\DOOR\\KESTRIVA.CTL", "7"), "C:\\DOOR\\KESTRIVA7.CTL");
    EXPECT_EQ(ControlFileNameWithSuffix("KESTRIVA.CTL", ""), "KESTRIVA.CTL");
    // The base is cut to 8 characters and the extension to 3 before the suffix is added, so the
    // result may have more than 8 characters before the dot.
    EXPECT_EQ(ControlFileNameWithSuffix("LONGBASENAME.CTLX", "12"), "LONGBASE12.CTL");

    install.writeControlFile("MAXTIME 5\r\n");
    // The installation holds KESTRIVA.CTL but not KESTRIVA7.CTL. The run reports the suffixed name
    // and does not fall back to the plain one.
    dos::SetCommandLine({"/M7"});
    EXPECT_EQ(testing_support::RunAsProgram([] { ReadControlFile("C:\\DOOR\\KESTRIVA.CTL"); }), 0);
    EXPECT_EQ(testing_support::ScreenRow(1).substr(0, 61), "ERROR: Configuration file, C:\\DOOR\\KESTRIVA7.CTL, is missing!");

    testing_support::BootTestMachine();
    // The value 12 tells the fallback file from the control file written above, which holds 5.
    install.writeFile("qorvel.ctl", "MAXTIME 12\r\n");
    EXPECT_EQ(testing_support::RunAsProgram([] { ReadControlFile("C:\\DOOR\\KESTRIVA.CTL"); }), 0);
    EXPECT_EQ(DoorSession.MaxMinutes, 12);
}

TEST_F(ControlFileTest, LongLinesAndPiecesAreCut)
{
    std::string longName(100, 'N');
    // The text after the keyword is cut to 80 characters, here all N, and the name then to 30, so
    // neither the spaces nor "tail" reach the field.
    std::string line = "SYSOPFIRST " + longName + std::string(300, ' ') + "tail\r\n";
    ASSERT_EQ(read(line), 0);
    EXPECT_EQ(DoorSession.SysopFirstName, std::string(30, 'N'));
}

TEST_F(ControlFileTest, TheRestOfALineIsCutTo80CharactersBeforeItsSpacesAreTrimmed)
{
    // The 80 characters are counted from right behind the keyword, separating spaces included.
    // With 79 spaces one place is left, so "B" is stored; with 76 the whole "Bob" fits, followed
    // by one trailing space that is trimmed.
    const struct {
        std::string spaces;   // between the keyword and the name
        const char* stored;
    } cases[] = {
        {std::string(85, ' '), ""},       // the 80-character piece is all spaces
        {std::string(80, ' '), ""},
        {std::string(79, ' '), "B"},
        {std::string(76, ' '), "Bob"},
        {" ", "Bob"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(read("SYSOPFIRST" + c.spaces + "Bob   \r\n"), 0);
        EXPECT_EQ(DoorSession.SysopFirstName, c.stored) << c.spaces.size() << " spaces";
    }
}

TEST_F(ControlFileTest, LastcallNamesTheCallersFileWholeAndCaseKept)
{
    ASSERT_EQ(read("; no LASTCALL\r\n"), 0);
    EXPECT_EQ(DoorSession.LastCallersFile, "");
    // A path longer than a value's 80 characters, with a space inside.
    std::string path = "/srv/BBS/" + std::string(100, 'd') + "/Last Callers/LASTCALL.BBS";
    // The later of two LASTCALL lines wins. Both orders are run, so the long path is once replaced
    // and once kept; it is 135 characters long and loses just the spaces round it.
    ASSERT_EQ(read("lastcall   " + path + "  \r\nLASTCALL \\RA\\first.bbs\r\n"), 0);
    EXPECT_EQ(DoorSession.LastCallersFile, "\\RA\\first.bbs");
    ASSERT_EQ(read("LASTCALL \\RA\\first.bbs\r\nlastcall   " + path + "  \r\n"), 0);
    EXPECT_EQ(DoorSession.LastCallersFile, path);
}

TEST_F(ControlFileTest, ACountTheFieldCannotHoldLeavesItsLineOutWithOneLine)
{
    // Minute counts may go from 0 to 65535. 65537 is here because its low 16 bits would pass as 1,
    // and $10000 is 65536 in hexadecimal. Signs below zero, trailing letters and an absent number
    // are refused too.
    const struct {
        const char* line;
        const char* keyword;
    } refused[] = {
        {"MAXTIME 65536", "MAXTIME"},      {"MAXTIME 65537", "MAXTIME"},  {"MAXTIME -1", "MAXTIME"},
        {"MAXTIME abc", "MAXTIME"},        {"MAXTIME", "MAXTIME"},        {"MAXTIME 30x", "MAXTIME"},
        {"INACTIVITY 65537", "INACTIVITY"}, {"INACTIVITY -5", "INACTIVITY"}, {"INACTIVITY $10000", "INACTIVITY"},
        {"LOCKBAUD -9600", "LOCKBAUD"},    {"LOCKBAUD 99999999999", "LOCKBAUD"}, {"LOCKBAUD fast", "LOCKBAUD"},
    };
    for (const auto& c : refused) {
        // Empties the list of reports first, so the count checked below belongs to this one run.
        pc::TakeExitReports();
        ASSERT_EQ(read(std::string(c.line) + "\r\n"), 0) << c.line;
        // All three fields are checked for each line, so a refused value can't land in a
        // neighbouring field either.
        EXPECT_EQ(DoorSession.MaxMinutes, 999) << c.line;
        EXPECT_EQ(DoorSession.InactivityMinutes, 0) << c.line;
        EXPECT_EQ(DoorSession.LockedBaud, 0) << c.line;
        std::vector<std::string> reports = pc::TakeExitReports();
        ASSERT_EQ(reports.size(), 1u) << c.line;
        EXPECT_NE(reports[0].find(std::string("KESTRIVA.CTL: ") + c.keyword + " has "), std::string::npos)
            << reports[0];
    }
    // A line left out does not undo an earlier one of the same keyword.
    ASSERT_EQ(read("MAXTIME 30\r\nMAXTIME 70000\r\n"), 0);
    EXPECT_EQ(DoorSession.MaxMinutes, 30);

    // The accepted edges: the largest minute count, the largest signed 32-bit baud rate, zero, a
    // plus sign and a hexadecimal $10, which is 16. Fields the line doesn't name are expected at
    // their defaults 999, 0 and 0.
    const struct {
        const char* line;
        uint32_t maxMinutes, inactivity;
        int32_t lockedBaud;
    } taken[] = {
        {"MAXTIME 65535", 65535, 0, 0}, {"MAXTIME 0", 0, 0, 0},        {"MAXTIME $10", 16, 0, 0},
        {"INACTIVITY 65535", 999, 65535, 0}, {"INACTIVITY +0", 999, 0, 0}, {"LOCKBAUD 2147483647", 999, 0, 2147483647},
    };
    for (const auto& c : taken) {
        pc::TakeExitReports();
        ASSERT_EQ(read(std::string(c.line) + "\r\n"), 0) << c.line;
        EXPECT_EQ(DoorSession.MaxMinutes, c.maxMinutes) << c.line;
        EXPECT_EQ(DoorSession.InactivityMinutes, c.inactivity) << c.line;
        EXPECT_EQ(DoorSession.LockedBaud, c.lockedBaud) << c.line;
        EXPECT_TRUE(pc::TakeExitReports().empty()) << c.line;
    }
}

// The folder the control file is read from keeps up to 67 characters,
// its closing separator included: one of exactly 67 is read as it is, one
// of 68 loses its last character.
TEST_F(ControlFileTest, TheFolderLimitIsExactly67Characters)
{
    // 3 characters of drive, 63 letters and the closing backslash make 67.
    std::string folder67 = "C:\\" + std::string(63, 'D') + "\\";
    ASSERT_EQ(folder67.size(), 67u);
    EXPECT_EQ(ControlFileNameWithSuffix(folder67 + "KESTRIVA.CTL", ""), folder67 + "KESTRIVA.CTL");
    std::string folder68 = "C:\\" + std::string(64, 'D') + "\\";
    // The character lost from the 68 is the closing backslash, so the file name follows directly
    // on the last D.
    EXPECT_EQ(ControlFileNameWithSuffix(folder68 + "KESTRIVA.CTL", "2"), folder68.substr(0, 67) + "KESTRIVA2.CTL");

    // A real folder whose path is 67 characters with its closing "/".
    std::string base = install.root().string() + "/";
    // The filler below is 66 - base.size() characters long. That is unsigned arithmetic and would
    // wrap round for a longer base; with a base of 20 it gives 46 letters, and the "/" brings the
    // folder to 67.
    ASSERT_LT(base.size(), 60u) << base;
    std::string folder = base + std::string(66 - base.size(), 'f') + "/";
    ASSERT_EQ(folder.size(), 67u);
    std::filesystem::create_directory(folder);
    // writeFile is given the path below the installation's root, so the base is taken off again.
    install.writeFile(folder.substr(base.size()) + "KESTRIVA.CTL", "MAXTIME 42\r\n");
    EXPECT_EQ(testing_support::RunAsProgram([&] { ReadControlFile(folder + "KESTRIVA.CTL"); }), 0);
    EXPECT_EQ(DoorSession.MaxMinutes, 42);
}

} // namespace

// The fixture sits in the unnamed namespace closed above but can still be used here, as that
// namespace is visible to the rest of its source file. When the keyword appears twice the later
// line wins, and a word other than ON or OFF ends the program with the parameter error.
TEST_F(ControlFileTest, Door32TelnetSaysWhetherADoor32TelnetSocketSpeaksTelnet)
{
    ASSERT_EQ(read("BBSTYPE DOOR32\r\n"), 0);
    EXPECT_TRUE(DoorSession.Door32Telnet) << "unset: telnet, as before";
    ASSERT_EQ(read("door32telnet off\r\n"), 0);
    EXPECT_FALSE(DoorSession.Door32Telnet);
    ASSERT_EQ(read("DOOR32TELNET OFF\r\nDOOR32TELNET ON\r\n"), 0);
    EXPECT_TRUE(DoorSession.Door32Telnet);
    testing_support::BootTestMachine();
    EXPECT_EQ(read("DOOR32TELNET MAYBE\r\n"), 0);
    EXPECT_EQ(testing_support::ScreenRow(1).substr(0, 24), "ERROR: Invalid parameter");
}
