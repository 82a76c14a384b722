// kestriva --check on installations a sysop makes: a fresh --init with the
// BBS's list beside it is served; each trap (no record, a BBSTYPE the door
// refuses, a count it leaves out, a list missing or cut, a missing screen,
// a Y-AXiS END the list never reaches, a file the BBS's user cannot read)
// is one line naming it, and the exit code says whether a caller would be
// served.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/ConfigFile.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/HostCommand.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;
using testing_support::CommandRun;
using testing_support::ShellQuoted;

namespace {

// The build sets this directory; the tests run kestriva-setup and kestriva from it as separate
// processes and judge them by output and exit code.
const std::string BuildDir = KESTRIVA_BUILD_DIR;

// The scratch directory holds door/ for the installation, ra/ for the BBS's list and node1/ where
// a drop file would go. gtest makes a new fixture object for each test, so what one test spoils
// does not reach the next.
class InstallationCheckTest : public ::testing::Test {
protected:
    // The setup program itself makes the installation, so the first test also shows that what
    // --init writes passes the check. If --init fails, the ASSERT ends SetUp and gtest does not
    // run the test body.
    void SetUp() override
    {
        folder = scratch.path() + "/door/";
        ra = scratch.path() + "/ra";
        CommandRun init = testing_support::RunCommand(ShellQuoted(BuildDir + "/kestriva-setup") + " --init " +
                                                      ShellQuoted(folder));
        ASSERT_EQ(init.code, 0) << init.output;
        fs::create_directories(ra);
        fs::create_directories(scratch.path() + "/node1");
        writeCallers(2);
    }

    // Replaces the list with a new one. extraBytes puts that many x's after the last whole record,
    // which gives a list that ends in a cut record.
    void writeCallers(int records, int extraBytes = 0)
    {
        std::string bytes;
        for (int i = 0; i < records; ++i) {
            std::vector<uint8_t> record = testing_support::EncodeLastCall({"Caller " + std::to_string(i), "", "Town"});
            bytes.append(record.begin(), record.end());
        }
        testing_support::WriteHostFile(ra + "/LASTCALL.BBS", bytes + std::string(static_cast<std::size_t>(extraBytes), 'x'));
    }

    // The shell sets RA for this one command, so the test's own environment stays as it is. The
    // switches go in unquoted and may be several words.
    CommandRun check(const std::string& switches = "")
    {
        return testing_support::RunCommand("RA=" + ShellQuoted(ra) + " " + ShellQuoted(BuildDir + "/kestriva") +
                                           " --check " + ShellQuoted(folder) + " " + switches);
    }

    // Changes fields of KESTRIVA.DAT by name: the file is decoded, handed to the callback, encoded
    // and written back. Edits add up, because a later call starts from what an earlier one left in
    // the file.
    void editRecord(const std::function<void(kestriva::ConfigRecord&)>& change)
    {
        std::string bytes = testing_support::ReadHostFile(folder + "KESTRIVA.DAT");
        kestriva::ConfigImage image{};
        std::copy(bytes.begin(), bytes.end(), image.begin());
        kestriva::ConfigRecord record = kestriva::DecodeConfigRecord(image);
        change(record);
        image = kestriva::EncodeConfigRecord(record);
        testing_support::WriteHostFile(folder + "KESTRIVA.DAT", std::string(image.begin(), image.end()));
    }

    void appendControlLine(const std::string& line)
    {
        std::string control = testing_support::ReadHostFile(folder + "KESTRIVA.CTL");
        testing_support::WriteHostFile(folder + "KESTRIVA.CTL", control + line + "\r\n");
    }

    testing_support::ScratchDirectory scratch{"check"};
    // Ends in a slash, so file names are joined to it directly; ra has none and needs a "/" before
    // the name.
    std::string folder;
    std::string ra;
};

// Each of the lines must be in the output, which must end with the verdict.
void expectLines(const CommandRun& run, int code, std::initializer_list<std::string> lines, const std::string& verdict)
{
    EXPECT_EQ(run.code, code) << run.output;
    // The lines may stand anywhere and in any order, and a line that is not listed does not fail
    // the test.
    for (const std::string& line : lines)
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\nis not in:\n" << run.output;
    // For an output shorter than the verdict the unsigned subtraction below would wrap, and substr
    // throws when its start is past the end.
    ASSERT_GE(run.output.size(), verdict.size() + 1);
    EXPECT_EQ(run.output.substr(run.output.size() - verdict.size() - 1), verdict + "\n") << run.output;
}

TEST_F(InstallationCheckTest, AFreshInstallationWithTheBbsListIsServed)
{
    const std::string node = scratch.path() + "/node1";
    CommandRun run = check("/P" + node);
    expectLines(run, 0,
                {"ok: KESTRIVA.DAT " + folder + "KESTRIVA.DAT is read.\n",
                 "ok: The control file " + folder + "KESTRIVA.CTL is read.\n",
                 "ok: The drop file DOOR32.SYS is not in " + node + " now: the BBS writes it there at each call",
                 "ok: RA is " + ra + ".\n",
                 "ok: The last-callers file " + ra + "/LASTCALL.BBS holds 2 callers.\n",
                 "ok: The list fills rows "},
                "A caller would be served.");
    // expectLines lets unlisted lines pass, so the absence of warnings and errors has to be
    // checked separately.
    EXPECT_EQ(run.output.find("warning:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
    // A drop file that is there is read.
    testing_support::WriteHostFile(node + "/DOOR32.SYS", "0\r\n0\r\n0\r\nBBS\r\n1\r\nA B\r\nA\r\n10\r\n30\r\n1\r\n1\r\n");
    expectLines(check("/P" + node), 0, {"ok: The drop file " + node + "/DOOR32.SYS is read.\n"},
                "A caller would be served.");
}

TEST_F(InstallationCheckTest, WhatEndsASessionIsAnErrorAndExitCodeOne)
{
    // A BBSTYPE the door refuses.
    appendControlLine("BBSTYPE MYSTIC");
    expectLines(check(), 1,
                {"error: Control file: BBSTYPE has \"MYSTIC\": the door would end at once with \"ERROR: Invalid "
                 "parameter\".\n"},
                "A caller would not be served: 1 error.");

    // No list where RA points, and a drop-file folder that is not there.
    testing_support::WriteHostFile(folder + "KESTRIVA.CTL", "BBSTYPE DOOR32\r\n");
    // The control file was rewritten whole above, which takes the MYSTIC line out: the two errors
    // counted below are the missing folder and the missing list.
    fs::remove(ra + "/LASTCALL.BBS");
    expectLines(check("/P" + scratch.path() + "/nowhere"), 1,
                {"error: The drop-file folder ", "error: The last-callers file ", "file not found"},
                "A caller would not be served: 2 errors.");

    // No record at all.
    fs::remove(folder + "KESTRIVA.DAT");
    // The list is still missing here, yet only one error is counted: without a readable record the
    // check does not go on to report the list.
    expectLines(check(), 1, {"error: KESTRIVA.DAT " + folder + "KESTRIVA.DAT cannot be read (DOS error 2"},
                "A caller would not be served: 1 error.");
}

TEST_F(InstallationCheckTest, WhatSpoilsASessionIsAWarningAndTheCallerIsServed)
{
    appendControlLine("MAXTIME 65537");
    appendControlLine("MAXTIM 30");
    // These are the 404 bytes of the message: with 50 bytes of a cut record, a whole one takes
    // (404 - 50) / 3 = 118 bytes.
    writeCallers(3, 50);
    editRecord([](kestriva::ConfigRecord& record) {
        record.FirstRow = 10;
        record.LastRow = 8;
        record.ScreenFile.assign("/nowhere/SCREEN.ANS");
    });
    expectLines(check(), 0,
                {"warning: Control file: MAXTIME has \"65537\", not a number from 0 to 65535; the line is left out.\n",
                 "warning: Control file: MAXTIM is no keyword of the door's: the line does nothing.\n",
                 "warning: The last-callers file " + ra +
                     "/LASTCALL.BBS is not whole: 404 bytes, 3 records and 50 bytes of a cut one, which is never "
                     "shown.\n",
                 "warning: The screen file /nowhere/SCREEN.ANS cannot be read",
                 "warning: Y-AXiS END 8 is before Y-AXiS 10: the list never reaches it"},
                "A caller would be served, but see 5 warnings.");

    // ScreenFile keeps its bad path from the first edit, and both control lines remain. The list
    // becomes whole again and row 6 comes before 30, so four warnings are left: MAXTIME, MAXTIM,
    // the screen file and the END beyond row 24.
    editRecord([](kestriva::ConfigRecord& record) {
        record.FirstRow = 6;
        record.LastRow = 30;
    });
    writeCallers(1);
    expectLines(check(), 0,
                {"warning: Y-AXiS END 30 is beyond the screen's rows 1 to 24",
                 "ok: The last-callers file " + ra + "/LASTCALL.BBS holds 1 caller.\n"},
                "A caller would be served, but see 4 warnings.");
}

TEST_F(InstallationCheckTest, AListTheBbsUserCannotReadAsAFileIsAnError)
{
    // A folder where the list should be: nobody reads it as a file.
    fs::remove(ra + "/LASTCALL.BBS");
    // The name exists, so the error is 5 and not the 2 of a missing file. This stops root too, so
    // the test needs no skip.
    fs::create_directory(ra + "/LASTCALL.BBS");
    expectLines(check(), 1,
                {"error: The last-callers file " + ra + "/LASTCALL.BBS cannot be read (DOS error 5, file access "
                 "denied)"},
                "A caller would not be served: 1 error.");
}

TEST_F(InstallationCheckTest, AFileWhoseModeRefusesTheBbsUserIsAnError)
{
    // The check runs as the user of the test, and mode bits do not keep root from reading: the
    // expected error would not come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    fs::permissions(ra + "/LASTCALL.BBS", fs::perms::none);
    expectLines(check(), 1,
                {"error: The last-callers file " + ra + "/LASTCALL.BBS cannot be read (DOS error 5, file access "
                 "denied)"},
                "A caller would not be served: 1 error.");
    // Gives the owner access again. This runs even after a failed check, as the ASSERT in
    // expectLines returns only from that helper.
    fs::permissions(ra + "/LASTCALL.BBS", fs::perms::owner_all);
}

} // namespace
