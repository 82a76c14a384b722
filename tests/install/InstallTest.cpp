// What a sysop meets first: `make install` (through cmake --install, with
// DESTDIR and a prefix) laying out the programs, their manual pages and the
// shared files; --help and --version of every program; kestriva-setup
// --init writing a first installation that never overwrites a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "common/ConfigRecord.h"
#include "common/SampleInstallation.h"
#include "tests/support/HostCommand.h"
#include "tests/support/PeerHarness.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;
using testing_support::ReadHostFile;
using testing_support::ScratchDirectory;

namespace {

const std::string BuildDir = KESTRIVA_BUILD_DIR;
const std::string SourceDir = KESTRIVA_SOURCE_DIR;

struct CommandRun {
    int code = -1;
    std::string output;   // standard output and error together
};

CommandRun run(const std::string& command)
{
    CommandRun result;
    int status = -1;
    result.output = testing_support::CommandOutput(command + " 2>&1 </dev/null", &status);
    result.code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// True when a comment line (";" first) of the control file names the word.
bool explainedInAComment(const std::string& control, const std::string& word)
{
    std::size_t start = 0;
    while (start < control.size()) {
        std::size_t end = control.find("\r\n", start);
        std::string line = control.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line[0] == ';' && line.find(word) != std::string::npos)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return false;
}

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

} // namespace

TEST(InstallTest, InstallLaysOutProgramsManualPagesAndSharedFilesBelowDestdir)
{
    ScratchDirectory stage("install");
    CommandRun install = run("DESTDIR=" + shellQuoted(stage.path()) + " cmake --install " + shellQuoted(BuildDir) +
                      " --prefix /opt/bbs");
    ASSERT_EQ(install.code, 0) << install.output;
    const std::string prefix = stage.path() + "/opt/bbs";
    for (const char* file : {"bin/kestriva", "bin/kestriva-setup", "bin/kestriva-callers", "share/man/man1/kestriva.1",
                             "share/man/man1/kestriva-setup.1", "share/man/man1/kestriva-callers.1",
                             "share/kestriva/LASTCALL.ANS",
                             "share/kestriva/KESTRIVA.CTL"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    EXPECT_EQ(ReadHostFile(prefix + "/share/kestriva/LASTCALL.ANS"), kestriva::SampleScreen());
    EXPECT_EQ(ReadHostFile(prefix + "/share/kestriva/KESTRIVA.CTL"), kestriva::ControlFileTemplate());

    CommandRun version = run(shellQuoted(prefix + "/bin/kestriva") + " --version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output, std::string("kestriva ") + kestriva::ProgramVersion + "\n");
}

TEST(InstallTest, ManualPagesRenderWithEverySection)
{
    if (run("command -v man").code != 0)
        GTEST_SKIP() << "man is not installed";
    for (const char* page : {"kestriva.1", "kestriva-setup.1", "kestriva-callers.1"}) {
        SCOPED_TRACE(page);
        std::string path = SourceDir + "/man/" + page;
        CommandRun rendered = run("MANWIDTH=80 man -l " + shellQuoted(path));
        ASSERT_EQ(rendered.code, 0) << rendered.output;
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "EXIT STATUS", "FILES"})
            EXPECT_NE(rendered.output.find(section), std::string::npos) << section;
        CommandRun warnings = run("MANWIDTH=80 man --warnings -l " + shellQuoted(path) + " >/dev/null");
        EXPECT_EQ(warnings.output, "") << "troff warnings";
    }
    CommandRun door = run("MANWIDTH=80 man -l " + shellQuoted(SourceDir + "/man/kestriva.1"));
    for (const char* word : {"/B", "/P", "/V", "KESTRIVA_COM1", "KESTRIVA_DRIVE_", "RA", "DOOR32.SYS", "128 + n",
                             "LASTCALL"})
        EXPECT_NE(door.output.find(word), std::string::npos) << word;
    CommandRun callers = run("MANWIDTH=80 man -l " + shellQuoted(SourceDir + "/man/kestriva-callers.1"));
    for (const char* word : {"--collapse", "--hide-file", "--keep", "38400", "logon.jsonl", "DOOR32.SYS",
                             "LASTCALL.BBS.lock"})
        EXPECT_NE(callers.output.find(word), std::string::npos) << word;
}

TEST(InstallTest, HelpAndVersionOfEveryProgram)
{
    for (const char* program : {"kestriva", "kestriva-setup", "kestriva-callers"}) {
        SCOPED_TRACE(program);
        std::string path = shellQuoted(BuildDir + "/" + program);
        CommandRun help = run(path + " --help");
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.output.rfind(std::string("Usage: ") + program, 0), 0u) << help.output;
        CommandRun version = run(path + " --version");
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.output, std::string(program) + " " + kestriva::ProgramVersion + "\n");
    }
    // The door's own command line is unchanged otherwise: --help after a
    // directory is no request for help (the door runs and ends as ever).
    CommandRun door = run("KESTRIVA_LOCAL=none RA=/nonexistent " + shellQuoted(BuildDir + "/kestriva") + " /nonexistent/ --help");
    EXPECT_EQ(door.output.find("Usage:"), std::string::npos);
}

TEST(InstallTest, InitWritesAFirstInstallationAndNeverOverwrites)
{
    ScratchDirectory scratch("init");
    const std::string folder = scratch.path() + "/doors/last.callers";
    std::string setup = shellQuoted(BuildDir + "/kestriva-setup");
    CommandRun init = run(setup + " --init " + shellQuoted(folder));
    ASSERT_EQ(init.code, 0) << init.output;

    kestriva::ConfigImage image{};
    std::string bytes = ReadHostFile(folder + "/KESTRIVA.DAT");
    ASSERT_EQ(bytes.size(), kestriva::ConfigRecordSize);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    kestriva::ConfigRecord record = kestriva::DecodeConfigRecord(image);
    EXPECT_EQ(record.FilesPath.value(), folder + "/");
    EXPECT_EQ(record.ScreenFile.value(), folder + "/LASTCALL.ANS");
    EXPECT_EQ(ReadHostFile(folder + "/LASTCALL.ANS"), kestriva::SampleScreen());
    std::string control = ReadHostFile(folder + "/KESTRIVA.CTL");
    EXPECT_NE(control.find("\r\nBBSTYPE DOOR32\r\n"), std::string::npos);
    for (const char* keyword : {"SYSOPFIRST", "SYSOPLAST", "BBSNAME", "BBSTYPE", "STATUS", "DIGI", "FOSSIL",
                                "XFOSSIL", "LOCKBAUD", "PORT1", "STATFORE", "STATBACK", "MAXTIME", "COLOR", "MONO",
                                "COLOR1", "COMPORT", "PAUSECODE", "DOOR32", "DOORSYS", "TRIBBS", "2AM"})
        EXPECT_TRUE(explainedInAComment(control, keyword)) << keyword << " is not explained";

    // A second run, with the control file edited and the record gone:
    // nothing is written, and the message names the file in the way.
    scratch.write("doors/last.callers/KESTRIVA.CTL", "MAXTIME 5\r\n");
    fs::remove(folder + "/KESTRIVA.DAT");
    CommandRun again = run("cd " + shellQuoted(folder) + " && " + setup + " --init");
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.output.find(folder + "/KESTRIVA.CTL already exists"), std::string::npos) << again.output;
    EXPECT_EQ(ReadHostFile(folder + "/KESTRIVA.CTL"), "MAXTIME 5\r\n");
    EXPECT_FALSE(fs::exists(folder + "/KESTRIVA.DAT"));
}

TEST(InstallTest, TheDoorRunsAtOnceInAFreshlyInitialisedFolder)
{
    peers::PeerSetup setup = peers::StandardSetup();
    setup.comFromDropFile = true;
    peers::DoorUnderTest door(peers::Transport::InheritedTelnet, setup);
    const std::string folder = door.installation().root().string() + "/doors/last.callers";
    CommandRun init = run(shellQuoted(BuildDir + "/kestriva-setup") + " --init " + shellQuoted(folder));
    ASSERT_EQ(init.code, 0) << init.output;
    door.installation().writeFile("doors/last.callers/DOOR32.SYS",
                                  "2\r\n3\r\n38400\r\nOwl BBS\r\n1\r\nTawny Owl\r\nTawny\r\n10\r\n30\r\n1\r\n2\r\n");

    door.setWorkingDirectory(folder);
    door.setArguments({folder + "/"});
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(peers::RipQuery)) << door.doorOutput();
    door.caller().type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCallerText("press any key")) << peers::PlainText(door.caller().received())
                                                         << door.doorOutput();
    door.caller().type(" ");
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << door.doorOutput();
    std::string seen = peers::PlainText(door.caller().received());
    for (const char* text : {"K E S T R I V A", "Location", "Ally", "Springfield", "Returning you to the BBS"})
        EXPECT_NE(seen.find(text), std::string::npos) << text << " not in " << seen;
}
