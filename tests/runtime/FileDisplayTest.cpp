/*
 * Checks how a display file is chosen by name and graphics level, how its bytes reach the local
 * screen, and how keys typed meanwhile pause or stop it. The files are written to a scratch
 * directory, shown, and judged by the character cells and the cursor position. A separate test
 * covers the existence check on DOS paths mapped onto that kind of directory.
 */
#include <gtest/gtest.h>

#include "dos/Console.h"
#include "dos/DosFile.h"
#include "machine/Environment.h"
#include "machine/Keyboard.h"
#include "runtime/DoorOutput.h"
#include "runtime/DoorSession.h"
#include "runtime/FileDisplay.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

using testing_support::ScreenRow;

namespace {

class FileDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestDoor();
        DoorSession.LocalMode = true;
        DoorSession.StatusLineOn = false;
        DoorSession.GraphicsLevel = 3;
        dos::console::Window(1, 1, 80, 24);
    }

    std::string path(const char* name) { return directory.file(name); }

    testing_support::ScratchDirectory directory;
};

TEST_F(FileDisplayTest, NameWithoutExtensionPicksTheVariantForTheGraphicsLevel)
{
    // WELCOME has no .ANS file, so levels 3 and 5 fall back to .ASC, while level 1 takes the bare
    // name although .ASC exists. MUSIC has no bare file: level 4 takes .MUS, and the other levels
    // tried take .ANS.
    directory.write("WELCOME.ASC", "ascii");
    directory.write("WELCOME", "bare");
    directory.write("MUSIC.MUS", "music");
    directory.write("MUSIC.ANS", "ansi");
    struct Case {
        const char* name;
        uint8_t level;
        const char* chosen;   // relative to the directory; "ERROR" when none
    };
    const Case cases[] = {
        {"WELCOME", 3, "WELCOME.ASC"}, {"WELCOME", 1, "WELCOME"},   {"WELCOME", 5, "WELCOME.ASC"},
        {"MUSIC", 4, "MUSIC.MUS"},     {"MUSIC", 5, "MUSIC.ANS"},   {"MUSIC", 3, "MUSIC.ANS"},
        {"MUSIC", 9, "MUSIC.ANS"},     {"NOTHING", 3, "ERROR"},
    };
    for (const Case& c : cases) {
        std::string chosen = ChooseDisplayFile(path(c.name), c.level);
        std::string expected = std::string(c.chosen) == "ERROR" ? "ERROR" : path(c.chosen);
        EXPECT_EQ(chosen, expected) << c.name << " at level " << int(c.level);
    }
    // A name that already has an extension comes back as given, even though no such file exists
    // here. Only a name without one can give ERROR.
    EXPECT_EQ(ChooseDisplayFile(path("NOTHING.ANS"), 1), path("NOTHING.ANS"));
}

TEST_F(FileDisplayTest, AnsiFileIsDrawnThroughTheScreenWriterUpToCtrlZ)
{
    // Bold red is colour 4 plus 8 for bright, hence attribute 12 below. The clear-screen sequence
    // stands after Ctrl-Z, so reading past the end mark would wipe the rows that are checked.
    directory.write("SCREEN.ANS", "\x1b[1;31mRED\x1b[0m plain\r\nnext\x1a\x1b[2Jafter the end");
    DoorShowFile(path("SCREEN.ANS"));
    EXPECT_EQ(ScreenRow(1).substr(0, 9), "RED plain");
    EXPECT_EQ(testing_support::CellAttr(1, 1), 12);
    EXPECT_EQ(ScreenRow(2).substr(0, 4), "next");
    EXPECT_FALSE(LocalAnsiWriter);
    EXPECT_EQ(CurrentForeground, 7);
}

TEST_F(FileDisplayTest, MissingFileIsReportedByTheNameAsGiven)
{
    DoorShowFile(path("WELCOME"));
    // The look-up itself yields ERROR for this name, but the message must show the name the caller
    // passed. With a long scratch path it can run over 80 columns, so two rows are joined before
    // comparing.
    std::string expected = "File " + path("WELCOME") + " missing - please inform sysop";
    EXPECT_EQ((ScreenRow(1) + ScreenRow(2)).substr(0, expected.size()), expected);
    EXPECT_EQ(dos::console::WhereX(), 1);
}

TEST_F(FileDisplayTest, StopAndPauseKeysActWithinOneByte)
{
    // One hundred letters fill row 1 and put 20 on row 2, which is how the resumed run below
    // proves that it reached the end.
    directory.write("LONG.TXT", std::string(100, 'a'));
    pc::PushText("\x03");
    DoorShowFile(path("LONG.TXT"));
    EXPECT_EQ(ScreenRow(1).substr(0, 1), " ");   // stopped before the first byte, then a line end
    EXPECT_EQ(dos::console::WhereY(), 2);

    // A fresh boot clears the screen of the previous run, and the window has to be set again after
    // it.
    testing_support::BootTestMachine();
    dos::console::Window(1, 1, 80, 24);
    pc::PushText("\x13\x11");   // Ctrl-S, then Ctrl-Q: pause, then go on
    DoorShowFile(path("LONG.TXT"));
    EXPECT_EQ(ScreenRow(2).substr(0, 20), std::string(20, 'a'));

    testing_support::BootTestMachine();
    dos::console::Window(1, 1, 80, 24);
    pc::PushText("\x13\x13\x0b");   // Ctrl-S twice steps one byte, then Ctrl-K stops
    DoorShowFile(path("LONG.TXT"));
    EXPECT_EQ(ScreenRow(1).substr(0, 2), "a ");
}

TEST(FileExistsTest, OpensAndClosesWithoutLeavingAnError)
{
    testing_support::BootTestMachine();
    testing_support::ScratchDirectory scratch;
    scratch.write("Screens/Welcome.Ans", "hello\r\n");
    scratch.makeDirectory("Empty");
    // Drive C: now stands for the scratch directory. The names on disk are in mixed case and the
    // look-ups in capitals, so a match must ignore case in the folder as well as in the file name.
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
