// kestriva-preview run as a sysop runs it, on small installations and on the
// demo's: the pages it writes, read back pixel by pixel, and its answers to
// bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/DemoInstallation.h"
#include "tests/preview/PngPicture.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/PeerHarness.h"
#include "tests/support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;
using preview_test::PngPicture;
using preview_test::ReadPng;
using preview_test::Rgb;
using preview_test::VgaColor;
using testing_support::CallerEntry;
using testing_support::DoorInstallation;
using testing_support::ReadHostFile;

// Each test builds a throwaway installation, starts the built kestriva-preview as a separate
// process through the shell, and judges it from outside by exit code, captured output and the
// files it leaves. SmallInstallation and DemoRun prepare the directories and standard arguments,
// and both hand over to runPreview, which returns a PreviewResult. A test changes the installation
// or its config member first and calls run() afterwards, because run() is what puts the record on
// disk. Pictures are then checked cell by cell through PngPicture, and the .ans stream as raw
// bytes or as plain text. No state is shared between tests, apart from the process umask, which
// one test changes and puts back.
const Rgb Black = VgaColor(0);

// The exit code stays -1 when the command did not end by exiting, so it cannot be mistaken for the
// 0, 1 or 2 the tests expect.
struct PreviewResult {
    int exitCode = -1;
    std::string out, err;
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so each
// one closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
// empty text gives '', which still counts as an argument.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the preview in directory with the arguments; environment holds
// NAME=value settings on top of a clean one (no RA, no line settings).
// A launcher, when given, starts the preview (a command that sets a limit
// and runs the rest).
PreviewResult runPreview(const std::string& directory, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}, const std::string& launcher = {})
{
    // Standard output and standard error go to files in a directory of their own, so they do not
    // show up among the files a test lists in the installation.
    testing_support::ScratchDirectory capture;
    // env removes the variables first and applies the settings after them, so a test can still
    // pass KESTRIVA_COM1_UTF8 itself. Without the removal, a developer's own RA or line settings
    // would change the results.
    std::string command = "cd " + shellQuoted(directory) + " && env -u RA -u KESTRIVA_COM1 -u KESTRIVA_COM1_UTF8";
    for (const std::string& setting : environment)
        command += " " + shellQuoted(setting);
    // Left unquoted on purpose, since the launcher is several words: "prlimit --fsize=2048" has to
    // reach env as a command and its option. It stands after the settings and before the program,
    // so env starts it and it starts the preview.
    if (!launcher.empty())
        command += " " + launcher;
    command += " " + shellQuoted(std::string(KESTRIVA_BUILD_DIR) + "/kestriva-preview");
    for (const std::string& argument : arguments)
        command += " " + shellQuoted(argument);
    // The redirections belong to the env command alone, not to the cd before it. With standard
    // input at /dev/null, a preview that tried to read a key would meet end of file instead of
    // holding up the test run.
    command += " >" + capture.file("out") + " 2>" + capture.file("err") + " </dev/null";
    int status = std::system(command.c_str());
    PreviewResult result;
    // std::system returns a wait status, not an exit code: a program ending with 2 gives 512 on
    // Linux, and WEXITSTATUS turns that back into 2.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadHostFile(capture.file("out"));
    result.err = ReadHostFile(capture.file("err"));
    return result;
}

// Lists everything below the directory by relative path, subdirectories included, and throws when
// the directory does not exist. Iteration order is unspecified, so the names are sorted to be
// comparable with a fixed list: "page-1.png" comes before "page.ans" because '-' sorts before '.'.
std::vector<std::string> filesIn(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        names.push_back(fs::relative(entry.path(), directory).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Numbers start at 1, so with eight rows a page Caller 1 lands on row 3, Caller 8 on row 10, and
// Caller 9 on row 3 of the second page. The pixel checks rely on this.
std::vector<CallerEntry> numberedCallers(int count)
{
    std::vector<CallerEntry> callers;
    for (int i = 1; i <= count; ++i)
        callers.push_back(CallerEntry{"Caller " + std::to_string(i), "", "Town " + std::to_string(i), 2400, i + 1});
    return callers;
}

// A small installation: the plain record (rows 3 to 10, prompt MORE at the
// bottom), a one-line screen, ten callers on two pages.
struct SmallInstallation {
    DoorInstallation install;
    // Written to disk by run(), not by the constructor, so a test may change any field up to that
    // call.
    kestriva::ConfigRecord config = testing_support::PlainConfig();
    // Set to false to leave the record unwritten; removing the file beforehand would not help, as
    // run() would write it again.
    bool withConfig = true;

    SmallInstallation()
    {
        install.writeControlFile("BBSTYPE LOCAL\r\nSTATUS ON\r\n");
        // The title is bright white on blue in row 1, above the list's rows, so a test can tell
        // the screen's own drawing from the callers'.
        install.writeScreen("\x1b[2J\x1b[1;1H\x1b[1;37;44mLAST CALLERS\x1b[0m");
        install.writeCallers(numberedCallers(10));
    }
    std::string directory() const { return install.root().string(); }
    std::string raSetting() const { return "RA=" + (install.root() / "RA").string(); }
    std::string prefix() const { return (install.root() / "out" / "page").string(); }
    // Fills in what the preview needs around the test's own arguments and runs it in the
    // installation's directory. It can be called again on the same object, and the files of the
    // earlier run are then still in the out folder.
    PreviewResult run(std::vector<std::string> arguments = {}, std::vector<std::string> environment = {},
                      const std::string& launcher = {})
    {
        if (withConfig)
            install.writeConfig(config);
        fs::create_directories(install.root() / "out");
        // The defaults go in front, so an --out given by the test comes later on the command line;
        // the test of a missing --out folder counts on the later one being used.
        arguments.insert(arguments.begin(), {install.dosRoot(), "--out", prefix()});
        // A fixed day keeps the output the same from one day to the next. It is added only when
        // the test brings no --date of its own.
        if (std::find(arguments.begin(), arguments.end(), "--date") == arguments.end())
            arguments.insert(arguments.end(), {"--date", "1996-12-24"});
        // Added last, so it replaces an RA setting the test may have passed: env keeps the last
        // value given for a name.
        environment.push_back(raSetting());
        return runPreview(directory(), arguments, environment, launcher);
    }
    std::vector<std::string> outputs() const { return filesIn(install.root() / "out"); }
};

// The demo installation on drive C: of a scratch directory, run the way
// `make preview` runs it.
struct DemoRun {
    testing_support::ScratchDirectory drive;
    PreviewResult result;

    explicit DemoRun(std::vector<std::string> extraArguments = {})
    {
        std::string make = shellQuoted(std::string(KESTRIVA_BUILD_DIR) + "/tools/make-demo-installation") + " " +
                           shellQuoted(drive.path());
        // EXPECT and not ASSERT, because a constructor cannot use the fatal form, which returns
        // from the function. After a failure here the preview still runs, and the test's check of
        // its exit code stops it.
        EXPECT_EQ(std::system(make.c_str()), 0);
        std::vector<std::string> arguments = {"C:\\KESTRIVA\\", "--date", "1996-12-24", "--out", prefix()};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        result = runPreview(drive.file("KESTRIVA"), arguments, {"KESTRIVA_DRIVE_C=" + drive.path(), "RA=C:\\RA"});
    }
    std::string prefix() const { return drive.file("demo-page"); }
    std::string page(int number) const { return prefix() + "-" + std::to_string(number) + ".png"; }
};

TEST(Preview, DemoPagesShowTheListOverTheArtInTheCallersColours)
{
    DemoRun demo;
    ASSERT_EQ(demo.result.exitCode, 0) << demo.result.err;
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(fs::exists(demo.page(page))) << page;
    EXPECT_FALSE(fs::exists(demo.page(4)));
    EXPECT_TRUE(fs::exists(demo.prefix() + ".ans"));

    PngPicture picture = ReadPng(demo.page(1));
    // 80 columns of 9 pixels make 720, and 25 rows of 16 pixels make 400. The cell positions below
    // depend on this grid.
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 400);
    struct Cell {
        int column, row;
        std::set<Rgb> colors;
        const char* what;
    };
    // Each entry holds the exact set of colours in its cell, normally foreground and background,
    // so one stray pixel of a third colour fails it. A blank cell has the background alone.
    const Cell cells[] = {
        {1, 1, {VgaColor(9), Black}, "the frame's corner in bright blue"},
        {2, 2, {VgaColor(3), Black}, "a shade of the title bar in cyan"},
        {24, 2, {VgaColor(15), VgaColor(1)}, "the title's K, white on blue"},
        {3, 6, {VgaColor(15), Black}, "the first letter of a name, white"},
        {4, 6, {VgaColor(11), Black}, "its second letter, the list colour bright"},
        {6, 6, {VgaColor(3), Black}, "its fourth letter, the list colour"},
        {9, 6, {VgaColor(8), Black}, "its seventh letter, dark grey"},
        {69, 3, {VgaColor(14), Black}, "the date's day, yellow"},
        {71, 3, {VgaColor(12), Black}, "the date's separator, light red"},
        {27, 23, {VgaColor(11), Black}, "the prompt in its own colour"},
        {40, 24, {Black}, "a blank row below the prompt"},
        {40, 25, {Black}, "the last row, blank"},
    };
    for (const Cell& cell : cells)
        EXPECT_EQ(picture.cellColors(cell.column, cell.row), cell.colors) << cell.what;
    // The same letter looks the same wherever it is drawn: the N of "Night
    // Heron" and the N of a new caller's "NEW".
    std::vector<bool> name = picture.cellMask(3, 6, VgaColor(15));
    // The masks compare shape only, for pixels of bright white. The S below must give a different
    // mask, which shows that the comparison can tell letters apart.
    EXPECT_EQ(name, picture.cellMask(72, 9, VgaColor(15)));
    EXPECT_NE(name, picture.cellMask(3, 7, VgaColor(15))) << "the S of Static Prophet";
}

TEST(Preview, ReadmePictureIsTheDemosFirstPageAsThePreviewDrawsIt)
{
    DemoRun demo;
    ASSERT_EQ(demo.result.exitCode, 0) << demo.result.err;
    // Compared byte for byte, so a change in how the PNG is compressed counts as a difference just
    // as a changed pixel does. The fixed date in DemoRun keeps the picture from changing with the
    // calendar.
    EXPECT_EQ(ReadHostFile(demo.page(1)), ReadHostFile(KESTRIVA_SOURCE_DIR "/docs/demo-page-1.png"))
        << "docs/demo-page-1.png is stale: run make preview";
}

TEST(Preview, WritesEveryPageAndTheStreamTheCallerReceived)
{
    SmallInstallation small;
    PreviewResult result = small.run();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(small.outputs(), (std::vector<std::string>{"page-1.png", "page-2.png", "page.ans"}));
    std::string stream = ReadHostFile(small.prefix() + ".ans");
    std::string text = peers::PlainText(stream);
    EXPECT_NE(text.find("Caller 1"), std::string::npos);
    EXPECT_NE(text.find("Caller 10"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this means "begins
    // with".
    EXPECT_EQ(stream.rfind("\x1b[0;30m\r\n\x1b[!\r\n", 0), 0u) << "the RIP query first, never answered";
    EXPECT_NE(text.find("BYE"), std::string::npos) << "the return text after the last page";

    PngPicture first = ReadPng(small.prefix() + "-1.png");
    PngPicture second = ReadPng(small.prefix() + "-2.png");
    // The page's first caller at row 3, its last at row 10; the second page
    // starts again at row 3 with caller 9.
    EXPECT_EQ(first.cellColors(1, 3), (std::set<Rgb>{VgaColor(15), Black}));
    // In "Caller 8" the digit is the eighth character, hence column 8, and Caller 8 is the eighth
    // row from row 3, hence row 10. A colour follows the letter's place in the name, and by the
    // seventh letter it is dark grey.
    EXPECT_EQ(first.cellColors(8, 10), (std::set<Rgb>{VgaColor(8), Black})) << "the 8 of Caller 8, dark grey";
    EXPECT_EQ(first.cellColors(8, 11), (std::set<Rgb>{Black})) << "no row below the page";
    EXPECT_EQ(second.cellColors(8, 3), (std::set<Rgb>{VgaColor(8), Black})) << "the 9 of Caller 9";
    // Both cells are dark grey on black, so colours alone could not tell a second page from a
    // repeat of the first; the shape of the digit does.
    EXPECT_NE(second.cellMask(8, 3, VgaColor(8)), first.cellMask(8, 3, VgaColor(8))) << "a 9 where the 1 was";
    EXPECT_EQ(first.cellColors(1, 23), (std::set<Rgb>{VgaColor(11), Black})) << "the prompt MORE";
    EXPECT_EQ(first.cellColors(1, 1), (std::set<Rgb>{VgaColor(15), VgaColor(1)})) << "the screen's title";
}

TEST(Preview, PicturesAreTheSameWhateverTheDelays)
{
    SmallInstallation quick;
    quick.config.NameEffect.assign("FLASH   ");
    // 0 is the pulsing prompt, so both a name effect and a prompt effect with delays are in play.
    quick.config.PromptEffect = 0;
    ASSERT_EQ(quick.run().exitCode, 0);

    SmallInstallation slow;
    // The record is copied first and the delays are set on the copy; in the other order the copy
    // would overwrite them and both runs would be the same.
    slow.config = quick.config;
    slow.config.FlashDelay = 480;
    slow.config.PromptDelay = 2000;
    // A line setting of the sysop's for real callers leaves the preview's
    // caller, a code page 437 terminal, as it is.
    PreviewResult result = slow.run({}, {"KESTRIVA_COM1_UTF8=1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char* file : {"-1.png", "-2.png", ".ans"})
        EXPECT_EQ(ReadHostFile(slow.prefix() + file), ReadHostFile(quick.prefix() + file)) << file;
}

TEST(Preview, PromptsWithoutTextOrWithoutPauseAreAnsweredToo)
{
    struct Case {
        const char* what;
        const char* text;
        uint16_t effect, delay;
    };
    // Effect 1 is the steady prompt and 0 the pulsing one. Two page pictures in the output mean
    // the first prompt was answered, since the second page comes only after it.
    const Case cases[] = {
        {"no prompt text", "", 1, 0},
        {"a pulsing prompt without pause", "MORE", 0, 0},
        {"a steady prompt without pause", "MORE", 1, 0},
    };
    for (const Case& c : cases) {
        SmallInstallation small;
        small.config.PromptText.assign(c.text);
        small.config.PromptEffect = c.effect;
        small.config.PromptDelay = c.delay;
        PreviewResult result = small.run();
        EXPECT_EQ(result.exitCode, 0) << c.what << result.err;
        EXPECT_EQ(small.outputs(), (std::vector<std::string>{"page-1.png", "page-2.png", "page.ans"})) << c.what;
    }
}

TEST(Preview, OnePageOnly)
{
    SmallInstallation small;
    // --page limits the pictures, not the stream, so page.ans is written along with page-2.png.
    PreviewResult result = small.run({"--page", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(small.outputs(), (std::vector<std::string>{"page-2.png", "page.ans"}));

    SmallInstallation beyond;
    result = beyond.run({"--page", "3"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("there is no page 3"), std::string::npos) << result.err;
    // Ten callers fill two pages, so page 3 is an error, and then not even the stream is left
    // behind.
    EXPECT_TRUE(beyond.outputs().empty());
}

TEST(Preview, LastCallersFromAnotherFileOrFromTheDemo)
{
    SmallInstallation small;
    testing_support::ScratchDirectory elsewhere;
    std::vector<uint8_t> record = testing_support::EncodeLastCall(CallerEntry{"Solo Caller", "", "Nowhere", 9600, 4});
    std::string other = elsewhere.write("OTHER.BBS", std::string(record.begin(), record.end()));
    PreviewResult result = small.run({"--lastcall", other});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(small.outputs(), (std::vector<std::string>{"page-1.png", "page.ans"}));
    std::string text = peers::PlainText(ReadHostFile(small.prefix() + ".ans"));
    EXPECT_NE(text.find("Solo Caller"), std::string::npos);
    // This search would match "Caller 10" as well, so it rules out both the first and the last
    // caller of the installation's own list.
    EXPECT_EQ(text.find("Caller 1"), std::string::npos);

    SmallInstallation empty;
    // With no --lastcall and no list under RA, the preview falls back on the demo's callers. It
    // must not create the missing file while doing so.
    fs::remove(empty.install.root() / "RA" / "LASTCALL.BBS");
    result = empty.run();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(peers::PlainText(ReadHostFile(empty.prefix() + ".ans")).find("Mara Lindqvist"), std::string::npos)
        << "the demo's callers";
    EXPECT_FALSE(fs::exists(empty.install.root() / "RA" / "LASTCALL.BBS"));

    // A file that is not there or is no file: exit code 2, naming what
    // was given, and nothing written.
    for (const std::string& given : {elsewhere.file("NONE.BBS"), elsewhere.path()}) {
        SmallInstallation wrong;
        result = wrong.run({"--lastcall", given});
        EXPECT_EQ(result.exitCode, 2) << given;
        EXPECT_NE(result.err.find("--lastcall " + given + ":"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("LASTCALL.BBS"), std::string::npos) << "a file the sysop never gave: " << result.err;
        EXPECT_TRUE(wrong.outputs().empty()) << given;
    }
}

// The door reads the list LASTCALL in the control file names; --lastcall
// wins over it, even when that file is not there.
TEST(Preview, TheLastcallOptionWinsOverTheControlFile)
{
    testing_support::ScratchDirectory elsewhere;
    std::vector<uint8_t> solo = testing_support::EncodeLastCall(CallerEntry{"Solo Caller", "", "Nowhere", 9600, 4});
    std::vector<uint8_t> named = testing_support::EncodeLastCall(CallerEntry{"Named Caller", "", "There", 2400, 2});
    std::string given = elsewhere.write("GIVEN.BBS", std::string(solo.begin(), solo.end()));
    std::string listed = elsewhere.write("NAMED.BBS", std::string(named.begin(), named.end()));
    for (const std::string& lastcall : {listed, elsewhere.file("MISSING.BBS")}) {
        SCOPED_TRACE(lastcall);
        SmallInstallation small;
        small.install.writeControlFile("BBSTYPE LOCAL\r\nSTATUS ON\r\nLASTCALL " + lastcall + "\r\n");
        PreviewResult result = small.run({"--lastcall", given});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::string text = peers::PlainText(ReadHostFile(small.prefix() + ".ans"));
        EXPECT_NE(text.find("Solo Caller"), std::string::npos) << text;
        EXPECT_EQ(text.find("Named Caller"), std::string::npos);
        EXPECT_EQ(text.find("Caller 1"), std::string::npos);
    }
    // The same control file line without the option: the named list is read. This shows that the
    // line takes effect, so the runs above pass because the option wins and not because the line
    // is ignored.
    SmallInstallation small;
    small.install.writeControlFile("BBSTYPE LOCAL\r\nSTATUS ON\r\nLASTCALL " + listed + "\r\n");
    ASSERT_EQ(small.run().exitCode, 0);
    std::string text = peers::PlainText(ReadHostFile(small.prefix() + ".ans"));
    EXPECT_NE(text.find("Named Caller"), std::string::npos) << "the list the door reads: " << text;
}

// The door's text files end at Ctrl-Z; the preview's caller is added to
// what the door reads, not after the end.
TEST(Preview, AControlFileEndingInCtrlZIsReadAsTheDoorReadsIt)
{
    SmallInstallation plain;
    ASSERT_EQ(plain.run().exitCode, 0);
    std::string stream = ReadHostFile(plain.prefix() + ".ans");
    // The second literal is split after \x1a because a hexadecimal escape takes every hex digit
    // that follows, and the B of BBSTYPE is one. The text behind Ctrl-Z would be refused as an
    // invalid parameter if it were read, so an identical stream proves that it is not.
    for (const char* ending : {"\x1a", "\x1a" "BBSTYPE NONSENSE\r\n"}) {
        SmallInstallation ended;
        ended.install.writeControlFile(std::string("BBSTYPE LOCAL\r\nSTATUS ON\r\n") + ending);
        PreviewResult result = ended.run();
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadHostFile(ended.prefix() + ".ans"), stream);
    }
}

// Every day from 1980 to 2099 is one the door's clock shows; a day outside
// them, or one the calendar lacks, is a usage error.
TEST(Preview, TheDateOverItsWholeRange)
{
    // The pairs cover both ends of the range and leap days: 2000 is a leap year because 400
    // divides it, 2096 because 4 does and 100 does not. With DateMode 0 the day and month are
    // shown without leading zeros, so 1980-01-01 becomes 1.1.1980.
    for (const auto& [given, shown] : std::vector<std::pair<std::string, std::string>>{
             {"1980-01-01", "1.1.1980"}, {"2099-12-31", "31.12.2099"}, {"2000-02-29", "29.2.2000"},
             {"2096-02-29", "29.2.2096"}, {"1999-12-31", "31.12.1999"}}) {
        SmallInstallation dated;
        dated.config.DateMode = 0;
        PreviewResult result = dated.run({"--date", given});
        ASSERT_EQ(result.exitCode, 0) << given << result.err;
        EXPECT_NE(peers::PlainText(ReadHostFile(dated.prefix() + ".ans")).find(shown), std::string::npos) << given;
    }
    testing_support::ScratchDirectory directory;
    // Besides days out of range and days the calendar lacks, such as 29 February 2097, the last
    // two have too few digits. These runs need no installation, because the date is refused first.
    for (const char* wrong : {"1979-12-31", "2100-01-01", "2097-02-29", "1900-02-29", "2001-04-31", "1980-13-01",
                              "1980-00-01", "1980-01-00", "1980-01-32", "1980-1-01", "80-01-01"}) {
        PreviewResult result = runPreview(directory.path(), {"--date", wrong});
        EXPECT_EQ(result.exitCode, 2) << wrong;
        EXPECT_NE(result.err.find(std::string("--date ") + wrong + " is not a day"), std::string::npos) << result.err;
    }
}

// The pictures and the stream are for everyone the umask lets read them;
// a link planted at a target's name is replaced, never written through.
TEST(Preview, OutputFilesTakeTheUmasksModeAndNeverFollowALink)
{
    for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
        SmallInstallation small;
        // The preview inherits the umask of the test process. It is put back straight after the
        // run and before any check, so a failed assertion cannot leave it changed for later tests.
        mode_t before = ::umask(mask);
        PreviewResult result = small.run();
        ::umask(before);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Files are created with 0666 less the umask: 022 gives 0644 and 027 gives 0640. A
        // temporary file made with mode 0600 and only renamed would fail here.
        for (const std::string& name : small.outputs())
            EXPECT_EQ(static_cast<mode_t>(fs::status(small.install.root() / "out" / name).permissions()),
                      0666 & ~mask)
                << name << " under umask " << mask;
    }
    SmallInstallation small;
    testing_support::ScratchDirectory elsewhere;
    std::string secret = elsewhere.write("secret", "the sysop's own file");
    // run() creates this folder too, but the links have to be in place before it starts.
    fs::create_directories(small.install.root() / "out");
    fs::create_symlink(secret, small.prefix() + "-1.png");
    fs::create_symlink(secret, small.prefix() + ".ans");
    ASSERT_EQ(small.run().exitCode, 0);
    EXPECT_EQ(ReadHostFile(secret), "the sysop's own file");
    // symlink_status looks at the name itself and not at what a link points to, so a link still in
    // place would fail even though its target is a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(small.prefix() + "-1.png")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(small.prefix() + ".ans")));
}

// A file-size limit is a write error the preview names, leaving neither a
// picture nor a partial file.
TEST(Preview, AFileSizeLimitIsAWriteErrorThatLeavesNothing)
{
    SmallInstallation small;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Exit code 1 and a
    // message therefore mean that the preview got the write error back and dealt with it. The
    // installation's own files are written by the test process, outside the limit.
    PreviewResult result = small.run({}, {}, "prlimit --fsize=2048");
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("File too large; nothing written"), std::string::npos) << result.err;
    EXPECT_TRUE(small.outputs().empty()) << ::testing::PrintToString(small.outputs());
}

TEST(Preview, LeavesTheInstallationAsItWas)
{
    SmallInstallation small;
    // Written ahead of the listing because run() writes it anyway; otherwise KESTRIVA.DAT would
    // look like a file the preview had added.
    small.install.writeConfig(small.config);
    std::vector<std::string> before = filesIn(small.install.root());
    std::string controlFile = ReadHostFile((small.install.root() / "KESTRIVA.CTL").string());
    ASSERT_EQ(small.run().exitCode, 0);
    std::vector<std::string> after = filesIn(small.install.root());
    // Drops the out folder and everything in it, whose relative names all begin with "out". What
    // is left is compared by name, and the control file by content too.
    after.erase(std::remove_if(after.begin(), after.end(), [](const std::string& name) { return name.rfind("out", 0) == 0; }),
                after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadHostFile((small.install.root() / "KESTRIVA.CTL").string()), controlFile);
}

TEST(Preview, BadInputGetsTheDoorsOwnMessagesAndNoPicture)
{
    // An exitCode of -1 accepts any code but 0. A null message marks the case where the run
    // succeeds and the complaint is part of the page. The spoil functions capture nothing, so they
    // convert to plain function pointers.
    struct Case {
        const char* what;
        void (*spoil)(SmallInstallation&);
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"no configuration record", [](SmallInstallation& s) { s.withConfig = false; }, -1, "KESTRIVA.DAT"},
        {"no control file", [](SmallInstallation& s) { fs::remove(s.install.root() / "KESTRIVA.CTL"); }, 0,
         "is missing!"},
        {"a bad BBSTYPE", [](SmallInstallation& s) { s.install.writeControlFile("BBSTYPE NONSENSE\r\n"); }, 0,
         "Invalid parameter"},
        {"a screen file the door cannot show", [](SmallInstallation& s) { s.config.ScreenFile.assign("NONE.ANS"); },
         0, nullptr},
    };
    for (const Case& c : cases) {
        SmallInstallation small;
        c.spoil(small);
        PreviewResult result = small.run();
        if (!c.message) {
            // The door tells the caller, who sees it on the pages.
            EXPECT_EQ(result.exitCode, 0) << c.what << result.err;
            EXPECT_NE(ReadHostFile(small.prefix() + ".ans").find("File NONE.ANS missing - please inform sysop"),
                      std::string::npos);
            continue;
        }
        if (c.exitCode < 0)
            EXPECT_NE(result.exitCode, 0) << c.what;
        else
            EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        // Exit code 0 is expected in two of these cases although no page was drawn, so the empty
        // folder is what shows that nothing was produced.
        EXPECT_TRUE(small.outputs().empty()) << c.what;
    }
}

TEST(Preview, UsageErrors)
{
    testing_support::ScratchDirectory directory;
    for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
             {"--date", "1996-02-30"}, {"--page", "0"}, {"--out"}, {"--colour"}, {"A\\", "B\\"}}) {
        // Run in an empty directory, so the check after the loop can show that a usage error
        // writes nothing at all.
        PreviewResult result = runPreview(directory.path(), arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments[0];
        EXPECT_NE(result.err.find("Usage: kestriva-preview"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(filesIn(directory.path()).empty());

    // An --out folder that is not there: 2, naming it, before the door runs.
    SmallInstallation small;
    std::string prefix = (small.install.root() / "nowhere" / "page").string();
    PreviewResult result = small.run({"--out", prefix});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("--out " + prefix + ": there is no folder"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(small.install.root() / "nowhere"));
}

// A page picture that cannot be written leaves the files of the run before
// as they were, every one of them, and no fresh file beside them.
TEST(Preview, WritesItsFilesAllOrNone)
{
    SmallInstallation small;
    ASSERT_EQ(small.run().exitCode, 0);
    std::vector<std::string> before = small.outputs();
    std::string firstPage = ReadHostFile(small.prefix() + "-1.png");
    std::string stream = ReadHostFile(small.prefix() + ".ans");

    // The new colour would make page 1 and the stream differ from the first run, so finding them
    // unchanged proves they were not rewritten.
    small.config.ListColor = 5;
    fs::remove(small.prefix() + "-2.png");
    // A directory under the picture's name cannot be replaced by a file, which makes page 2 fail
    // while page 1 and the stream could be written. filesIn lists directories too, so the names
    // still match the earlier listing.
    fs::create_directory(small.prefix() + "-2.png");
    PreviewResult result = small.run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot write " + small.prefix() + "-2.png"), std::string::npos) << result.err;
    EXPECT_EQ(small.outputs(), before);
    EXPECT_EQ(ReadHostFile(small.prefix() + "-1.png"), firstPage);
    EXPECT_EQ(ReadHostFile(small.prefix() + ".ans"), stream);
}

// Screens that run far down or never end: the preview stays within its
// bounds and says what it left out.
TEST(Preview, ATallOrEndlessScreenIsCutWithANote)
{
    for (const char* screen : {"\x1b[65000;1HX", "\x1b[30000;1HX"}) {
        SmallInstallation tall;
        tall.install.writeScreen(screen);
        PreviewResult result = tall.run();
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find("page 1 is cut: what its bytes draw below row 200"), std::string::npos)
            << result.err;
        PngPicture first = ReadPng(tall.prefix() + "-1.png");
        // 25 rows of 16 pixels make 400, the height of an ordinary page, so a far-off cursor
        // position does not stretch the picture.
        EXPECT_EQ(first.height, 25 * 16) << "the list's rows only: the X is left out";
        EXPECT_EQ(first.cellColors(1, 3), (std::set<Rgb>{VgaColor(15), Black})) << "the first caller";
    }

    SmallInstallation endless;
    // The file has to go first, as create_symlink fails on a name already in use. Reading
    // /dev/zero does not reach an end, so only the preview's own bound can stop the run.
    fs::remove(endless.install.root() / "SCREEN.ANS");
    fs::create_symlink("/dev/zero", endless.install.root() / "SCREEN.ANS");
    PreviewResult result = endless.run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("more than 16 MiB (a screen file that never ends?)"), std::string::npos)
        << result.err;
    EXPECT_TRUE(endless.outputs().empty());
}

// The preview's caller has 60 minutes; long prompt pauses use them up on a
// long list, and the preview says where the list was cut.
TEST(Preview, AListLongerThanTheCallersTimeIsCutWithANote)
{
    SmallInstallation small;
    small.config.PromptDelay = 60000;
    small.install.writeCallers(numberedCallers(400));
    PreviewResult result = small.run();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("the caller's time ran out after page "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the list is cut there"), std::string::npos) << result.err;
    // 400 callers at eight a page would be 50 pictures, and the stream makes 51 files; fewer means
    // that at least one page was left out.
    EXPECT_LT(small.outputs().size(), 400u / 8 + 1);

    // The ordinary ten callers must bring no such note, which ties the message to the time running
    // out.
    SmallInstallation shortList;
    result = shortList.run();
    EXPECT_EQ(result.err.find("time ran out"), std::string::npos) << result.err;
}

} // namespace
