// What a sysop meets first: `make install` (through cmake --install, with
// DESTDIR and a prefix) laying out the programs, their manual pages and the
// shared files; --help and --version of every program; kestriva-setup
// --init writing a first installation that never overwrites a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ConfigFile.h"
#include "common/SampleInstallation.h"
#include "setup/SetupCommandLine.h"
#include "tests/support/FreshInstallationSession.h"
#include "tests/support/HostCommand.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;
using testing_support::ReadHostFile;
using testing_support::ScratchDirectory;

namespace {

// Both paths are macros that have to be defined when this file is compiled. The tests build full
// paths from them, so they start the programs of that build tree and not others found on PATH.
const std::string BuildDir = KESTRIVA_BUILD_DIR;
const std::string SourceDir = KESTRIVA_SOURCE_DIR;

using testing_support::CommandRun;

CommandRun run(const std::string& command) { return testing_support::RunCommand(command); }

// True when a comment line (";" first) of the control file names the word.
bool explainedInAComment(const std::string& control, const std::string& word)
{
    // Goes through the text one CR LF line at a time, start being the first byte of the current
    // line. Empty text never enters the loop and gives false.
    std::size_t start = 0;
    while (start < control.size()) {
        std::size_t end = control.find("\r\n", start);
        // With no CR LF left, the length npos takes the rest of the text, so a last line without a
        // line end is still looked at.
        std::string line = control.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The ";" has to be the very first byte of the line: an indented one does not count, and
        // neither does a keyword on an active line. Case counts too.
        if (!line.empty() && line[0] == ';' && line.find(word) != std::string::npos)
            return true;
        // Without this stop the addition below would wrap: npos + 2 is 1, and the scan would begin
        // again near the start without end.
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return false;
}

std::string shellQuoted(const std::string& text) { return testing_support::ShellQuoted(text); }

} // namespace

TEST(InstallTest, InstallLaysOutProgramsManualPagesAndSharedFilesBelowDestdir)
{
    ScratchDirectory stage("install");
    CommandRun install = run("DESTDIR=" + shellQuoted(stage.path()) + " cmake --install " + shellQuoted(BuildDir) +
                      " --prefix /opt/bbs");
    ASSERT_EQ(install.code, 0) << install.output;
    const std::string prefix = stage.path() + "/opt/bbs";
    for (const char* file : {"bin/kestriva", "bin/kestriva-setup", "bin/kestriva-preview", "bin/kestriva-callers",
                             "share/man/man1/kestriva.1", "share/man/man1/kestriva-setup.1",
                             "share/man/man1/kestriva-preview.1", "share/man/man1/kestriva-callers.1",
                             "share/kestriva/LASTCALL.ANS",
                             "share/kestriva/KESTRIVA.CTL", "share/kestriva/enigma/kestriva_logoff.js"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    EXPECT_EQ(ReadHostFile(prefix + "/share/kestriva/LASTCALL.ANS"), kestriva::SampleScreen());
    EXPECT_EQ(ReadHostFile(prefix + "/share/kestriva/KESTRIVA.CTL"), kestriva::ControlFileTemplate());

    CommandRun version = run(shellQuoted(prefix + "/bin/kestriva") + " --version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output, std::string("kestriva ") + kestriva::ProgramVersion + "\n");
}

// A sysop whose umask is 000 still gets folders and files that only root
// may change: every folder 0755, the programs 0755, every other file 0644.
TEST(InstallTest, InstallModesDoNotFollowTheUmask)
{
    ScratchDirectory stage("install-umask");
    CommandRun install = run("umask 000 && DESTDIR=" + shellQuoted(stage.path()) + " cmake --install " +
                             shellQuoted(BuildDir) + " --prefix /opt/bbs");
    ASSERT_EQ(install.code, 0) << install.output;
    const fs::path prefix = stage.path() + "/opt/bbs";
    std::size_t folders = 0;
    for (const auto& entry : fs::recursive_directory_iterator(stage.path() + "/opt")) {
        auto mode = static_cast<unsigned>(entry.status().permissions() & fs::perms::mask);
        std::string relative = fs::relative(entry.path(), prefix).string();
        unsigned expected = entry.is_directory() || relative.rfind("bin/", 0) == 0 ? 0755 : 0644;
        folders += entry.is_directory() ? 1 : 0;
        EXPECT_EQ(mode, expected) << relative;
    }
    EXPECT_GE(folders, 7u);
}

TEST(InstallTest, ManualPagesRenderWithEverySection)
{
    // The pages can only be rendered where man exists, so a host without it skips the test instead
    // of failing it.
    if (run("command -v man").code != 0)
        GTEST_SKIP() << "man is not installed";
    for (const char* page : {"kestriva.1", "kestriva-setup.1", "kestriva-preview.1", "kestriva-callers.1"}) {
        SCOPED_TRACE(page);
        std::string path = SourceDir + "/man/" + page;
        // With -l man takes a file path, so the pages of the source tree are read and not
        // installed ones. MANWIDTH fixes the line width, which keeps line breaks independent of
        // the terminal.
        CommandRun rendered = run("MANWIDTH=80 man -l " + shellQuoted(path));
        ASSERT_EQ(rendered.code, 0) << rendered.output;
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "EXIT STATUS", "FILES"})
            EXPECT_NE(rendered.output.find(section), std::string::npos) << section;
        // A second rendering, for the warnings alone: the page itself goes to /dev/null, so it
        // cannot be taken for a warning, and the output has to be empty.
        CommandRun warnings = run("MANWIDTH=80 man --warnings -l " + shellQuoted(path) + " >/dev/null");
        EXPECT_EQ(warnings.output, "") << "troff warnings";
    }
    CommandRun door = run("MANWIDTH=80 man -l " + shellQuoted(SourceDir + "/man/kestriva.1"));
    // The words are looked for in the rendered text. A phrase with blanks, such as "128 + n", is
    // found only when it stays on one line with single blanks.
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
    for (const char* program : {"kestriva", "kestriva-setup", "kestriva-preview", "kestriva-callers"}) {
        SCOPED_TRACE(program);
        std::string path = shellQuoted(BuildDir + "/" + program);
        CommandRun help = run(path + " --help");
        EXPECT_EQ(help.code, 0);
        // A search with rfind from position 0 can match only at the very start, so the result is 0
        // when the output begins with the usage line and npos otherwise.
        EXPECT_EQ(help.output.rfind(std::string("Usage: ") + program, 0), 0u) << help.output;
        CommandRun version = run(path + " --version");
        EXPECT_EQ(version.code, 0);
        // The whole output is compared: one line with name and version, and nothing before or
        // after it.
        EXPECT_EQ(version.output, std::string(program) + " " + kestriva::ProgramVersion + "\n");
    }
    // The door's own command line is unchanged otherwise: --help after a
    // directory is no request for help (the door runs and ends as ever).
    CommandRun door = run("KESTRIVA_LOCAL=none RA=/nonexistent " + shellQuoted(BuildDir + "/kestriva") + " /nonexistent/ --help");
    // Only the absence of the usage text is checked. The exit code is left open, as the directory
    // does not exist and the run cannot get far.
    EXPECT_EQ(door.output.find("Usage:"), std::string::npos);
}

TEST(InstallTest, InitWritesAFirstInstallationAndNeverOverwrites)
{
    ScratchDirectory scratch("init");
    // Neither doors nor last.callers exists yet, so --init has to make both levels.
    const std::string folder = scratch.path() + "/doors/last.callers";
    std::string setup = shellQuoted(BuildDir + "/kestriva-setup");
    CommandRun init = run(setup + " --init " + shellQuoted(folder));
    ASSERT_EQ(init.code, 0) << init.output;

    kestriva::ConfigImage image{};
    std::string bytes = ReadHostFile(folder + "/KESTRIVA.DAT");
    // The size is asserted before the copy because std::copy knows no bound of the image: a longer
    // file would be written past its end, and a shorter one would leave zeros to be decoded.
    ASSERT_EQ(bytes.size(), kestriva::ConfigRecordSize);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    kestriva::ConfigRecord record = kestriva::DecodeConfigRecord(image);
    // The two paths differ in form. For a folder /tmp/a the files path is /tmp/a/ with its closing
    // slash, while the screen is the full file name /tmp/a/LASTCALL.ANS.
    EXPECT_EQ(record.FilesPath.value(), folder + "/");
    EXPECT_EQ(record.ScreenFile.value(), folder + "/LASTCALL.ANS");
    EXPECT_EQ(ReadHostFile(folder + "/LASTCALL.ANS"), kestriva::SampleScreen());
    std::string control = ReadHostFile(folder + "/KESTRIVA.CTL");
    // The line breaks on both sides make this an active line of its own. A BBSTYPE inside a
    // comment, or one with more text after it, would not match.
    EXPECT_NE(control.find("\r\nBBSTYPE DOOR32\r\n"), std::string::npos);
    for (const char* keyword : {"SYSOPFIRST", "SYSOPLAST", "BBSNAME", "BBSTYPE", "STATUS", "DIGI", "FOSSIL",
                                "XFOSSIL", "LOCKBAUD", "PORT1", "STATFORE", "STATBACK", "MAXTIME", "COLOR", "MONO",
                                "COLOR1", "COMPORT", "PAUSECODE", "DOOR32", "DOORSYS", "TRIBBS", "2AM"})
        EXPECT_TRUE(explainedInAComment(control, keyword)) << keyword << " is not explained";

    // A second run, with the control file edited and the record gone:
    // nothing is written, and the message names the file in the way.
    scratch.write("doors/last.callers/KESTRIVA.CTL", "MAXTIME 5\r\n");
    // Removing the record leaves its name free, so its absence at the end shows that one file in
    // the way stops the writing of the others as well.
    fs::remove(folder + "/KESTRIVA.DAT");
    // This time --init gets no folder and has to take the current one. The message is still
    // expected to give the full path.
    CommandRun again = run("cd " + shellQuoted(folder) + " && " + setup + " --init");
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.output.find(folder + "/KESTRIVA.CTL already exists"), std::string::npos) << again.output;
    EXPECT_EQ(ReadHostFile(folder + "/KESTRIVA.CTL"), "MAXTIME 5\r\n");
    EXPECT_FALSE(fs::exists(folder + "/KESTRIVA.DAT"));
}

TEST(InstallTest, TheDoorRunsAtOnceInAFreshlyInitialisedFolder)
{
    testing_support::ExpectACallerSessionInAFreshInstallation(BuildDir);
}

namespace {

// Gives the names in a folder in sorted order, since directory iteration has no set order and the
// callers compare whole lists. With the error code a folder that cannot be opened gives an empty
// list instead of an exception.
std::vector<std::string> filesOf(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A disk that fills up while --init writes (a file size limit stands in
// for it): no file is left, cut or whole, the error is named, and the next
// --init writes the installation.
TEST(InstallTest, InitOnAFullDiskLeavesNothingAndNamesTheError)
{
    std::string setup = shellQuoted(BuildDir + "/kestriva-setup");
    // byteLimit applies to each file by itself and not to their sum, because prlimit --fsize caps
    // the size of any one file. file is the one whose writing has to fail.
    struct Case {
        const char* what;
        int byteLimit;
        const char* file;
    };
    // The limits depend on the file sizes: the record has to be larger than 1000 bytes and no
    // larger than 2400, and the control file larger than 2400. In the second case the record is
    // already complete when the control file fails, so it has to be taken away again.
    const Case cases[] = {
        {"the record cut", 1000, "KESTRIVA.DAT"},
        {"the record whole, the control file cut", 2400, "KESTRIVA.CTL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch("init-full");
        const std::string folder = scratch.makeDirectory("lastcall");
        // Going over the limit raises SIGXFSZ, which ends a process by default. The empty trap
        // ignores it, and an ignored signal stays ignored across exec, so the write fails with
        // "File too large" and the program can report it.
        CommandRun full = run("sh -c \"trap '' XFSZ; exec prlimit --fsize=" + std::to_string(c.byteLimit) + " " +
                              setup + " --init " + shellQuoted(folder) + "\"");
        EXPECT_EQ(full.code, 1);
        EXPECT_NE(full.output.find("cannot write " + folder + "/" + c.file + ": File too large; nothing was written"),
                  std::string::npos)
            << full.output;
        EXPECT_TRUE(filesOf(folder).empty()) << full.output;

        // The same folder without the limit: a file left over from the failed run would now be in
        // the way.
        CommandRun again = run(setup + " --init " + shellQuoted(folder));
        EXPECT_EQ(again.code, 0) << again.output;
        EXPECT_EQ(filesOf(folder), (std::vector<std::string>{"KESTRIVA.CTL", "KESTRIVA.DAT", "LASTCALL.ANS"}));
    }
}

// A file-size limit, with nothing set up for it: --init names the error and
// leaves nothing, no fresh file included, as on a full disk.
TEST(InstallTest, InitUnderAFileSizeLimitLeavesNothing)
{
    ScratchDirectory scratch("init-limit");
    const std::string folder = scratch.makeDirectory("lastcall");
    CommandRun limited =
        run("prlimit --fsize=1000 " + shellQuoted(BuildDir + "/kestriva-setup") + " --init " + shellQuoted(folder));
    EXPECT_EQ(limited.code, 1) << limited.output;
    EXPECT_NE(limited.output.find("cannot write " + folder + "/KESTRIVA.DAT: File too large; nothing was written"),
              std::string::npos)
        << limited.output;
    EXPECT_TRUE(filesOf(folder).empty()) << ::testing::PrintToString(filesOf(folder));
}

// Another program makes one of the names after --init looked and before
// its file takes the name: that file stays as it is, and --init leaves
// nothing of its own.
TEST(InstallTest, InitNeverReplacesAFileThatAppearsWhileItPlacesItsFiles)
{
    for (const char* taken : {kestriva::ConfigFileName, kestriva::ControlFileName, kestriva::SampleScreenName}) {
        SCOPED_TRACE(taken);
        ScratchDirectory scratch("init-race");
        const std::string folder = scratch.makeDirectory("lastcall");
        const std::string path = folder + "/" + taken;
        kestriva::SetInitPlacingHook([&](const std::string& placing) {
            if (placing == path)
                testing_support::WriteHostFile(path, "another program's file");
        });
        std::string report;
        int code = kestriva::InitInstallation(folder, report);
        kestriva::SetInitPlacingHook(nullptr);
        EXPECT_EQ(code, 1) << report;
        EXPECT_NE(report.find(path + " already exists; nothing was written"), std::string::npos) << report;
        EXPECT_EQ(ReadHostFile(path), "another program's file");
        EXPECT_EQ(filesOf(folder), std::vector<std::string>{taken});
    }
}

// The folder's rules are the door's: its files path, closing "/" included,
// at most ControlFolderLimit bytes, and no backslash (the door splits names
// there). A folder --init takes is one the door finds its control file in.
// The local logon --init offers is run as it is printed, at a terminal
// (script(1) gives it one), on a machine where RA is not set: it ends
// normally, the sysop having paged through to the end.
TEST(InstallTest, InitsTryItNowCommandRunsAsPrinted)
{
    if (run("command -v script").code != 0)
        GTEST_SKIP() << "script (bsdutils) is not installed";
    ScratchDirectory scratch("init-try");
    const std::string folder = scratch.path() + "/doors/last callers";
    const std::string path = "PATH=" + shellQuoted(BuildDir) + ":\"$PATH\"";
    CommandRun init = run("unset RA; " + path + " kestriva-setup --init " + shellQuoted(folder));
    ASSERT_EQ(init.code, 0) << init.output;
    std::size_t start = init.output.find("\n    cd ");
    ASSERT_NE(start, std::string::npos) << init.output;
    start += 5;
    std::string command = init.output.substr(start, init.output.find('\n', start) - start);
    ASSERT_NE(command.find(" /L"), std::string::npos) << command;

    // Enter at the name prompt takes the sysop's name; then a key now and
    // then goes through the pages and ends the list.
    const std::string keys = "(sleep 2; printf '\\r'; for i in $(seq 40); do sleep 0.5; printf x; done)";
    scratch.write("try.sh", "stty cols 80 rows 25\n" + command + "\n");
    CommandRun tried = run(keys + " | (unset RA; " + path + " timeout 60 script -qec " +
                           shellQuoted("sh " + scratch.file("try.sh")) + " /dev/null)");
    EXPECT_EQ(tried.code, 0) << command << "\n" << tried.output;
    EXPECT_EQ(tried.output.find("I/O error"), std::string::npos) << tried.output;
    EXPECT_NE(tried.output.find("Sysop"), std::string::npos) << tried.output;
}

// The folder's rules are the door's: its files path, closing "/" included,
// at most ControlFolderLimit bytes, and no backslash (the door splits names
// there). A folder --init takes is one the door finds its control file in.
TEST(InstallTest, InitTakesOnlyAFolderTheDoorCanUse)
{
    std::string setup = shellQuoted(BuildDir + "/kestriva-setup");
    ScratchDirectory scratch("init-rules");
    const std::size_t limit = kestriva::ControlFolderLimit;
    // Builds a path of exactly the given number of bytes: the letter is repeated while a whole one
    // fits, then "x" fills the rest. With 5 bytes to go, a two-byte letter goes in twice and one
    // "x" follows.
    auto folderOf = [&](std::size_t bytes, const std::string& letter) {
        std::string folder = scratch.path() + "/";
        while (folder.size() + letter.size() <= bytes)
            folder += letter;
        while (folder.size() < bytes)
            folder += "x";
        return folder;
    };
    struct Case {
        std::string folder;
        bool taken;
        std::string message;
    };
    // The closing "/" adds one byte, so limit - 1 just fits and limit comes to limit + 1 and is
    // refused. The two-byte UTF-8 letter gives the same results, which shows that bytes are
    // counted and not characters.
    const Case cases[] = {
        {folderOf(limit - 1, "a"), true, ""},
        {folderOf(limit - 1, "\xc3\xa9"), true, ""},
        {folderOf(limit, "a"), false, "is " + std::to_string(limit + 1) + " bytes long with its closing /"},
        {folderOf(limit, "\xc3\xa9"), false, "is " + std::to_string(limit + 1) + " bytes long with its closing /"},
        {scratch.path() + "/doors\\lastcall", false, "holds a backslash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CommandRun init = run(setup + " --init " + shellQuoted(c.folder));
        if (!c.taken) {
            EXPECT_EQ(init.code, 1);
            EXPECT_NE(init.output.find(c.message), std::string::npos) << init.output;
            EXPECT_NE(init.output.find("nothing was written"), std::string::npos) << init.output;
            // A refusal comes before anything is made: not even the folder itself may exist.
            EXPECT_FALSE(fs::exists(c.folder));
            continue;
        }
        ASSERT_EQ(init.code, 0) << init.output;
        // The door reads the control file there, and goes on to the local
        // logon, which needs a keyboard.
        CommandRun door = run("cd " + shellQuoted(c.folder) + " && KESTRIVA_LOCAL=none RA=/nonexistent " +
                              shellQuoted(BuildDir + "/kestriva") + " " + shellQuoted(c.folder + "/") + " /L");
        // This check alone would also pass if the door stopped before looking for the file. The
        // next one shows that it got past that point.
        EXPECT_EQ(door.output.find("is missing!"), std::string::npos) << door.output;
        EXPECT_NE(door.output.find("local keyboard"), std::string::npos) << door.output;
    }
}

// The closing words give the local logon to run at once in the folder and
// the DOOR32.SYS door entry, with the sysop's RA.
TEST(InstallTest, InitsClosingWordsGiveTheCommandsToRun)
{
    ScratchDirectory scratch("init-words");
    // The blank in the name makes quoting necessary: unquoted, the printed commands would fall
    // apart into two arguments.
    const std::string folder = scratch.path() + "/doors/last callers";
    CommandRun init = run("RA=/srv/ra " + shellQuoted(BuildDir + "/kestriva-setup") + " --init " + shellQuoted(folder));
    ASSERT_EQ(init.code, 0) << init.output;
    // The quotes are written out here instead of coming from shellQuoted, so the exact form the
    // sysop sees is fixed by the test.
    const std::string quoted = "'" + folder + "/'";
    // The line breaks at both ends require the command to stand alone on its line, indented by
    // four blanks, with the RA value taken from the environment of the setup run.
    EXPECT_NE(init.output.find("\n    cd " + quoted + " && RA=/srv/ra kestriva " + quoted + " /L\n"),
              std::string::npos)
        << init.output;
    EXPECT_NE(init.output.find("\n    RA=/srv/ra kestriva " + quoted + " /P/srv/bbs/node1\n"), std::string::npos)
        << init.output;
    EXPECT_NE(init.output.find("DOOR32.SYS"), std::string::npos) << init.output;
}
