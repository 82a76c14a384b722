/*
 * Checks how DOS path names are turned into host paths. A scratch tree with mixed-case names
 * stands in for drive C:, and each test passes DOS spellings to one function and compares the host
 * path it returns. The cases cover drives with and without a directory of their own, parent steps,
 * names that differ only in case, and paths relative to the current directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "dos/DosPath.h"
#include "dos/DosProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

namespace {

std::string ToDos(std::string hostPath)
{
    std::replace(hostPath.begin(), hostPath.end(), '/', '\\');
    return hostPath;
}

// The cast to unsigned char is needed because toupper() is undefined for negative values other
// than EOF, which a plain char may hold.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class DosPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        scratch.write("Door/Kestriva.Ctl", "");
        scratch.write("Door/Screens/Main.Ans", "");
        // Two names that differ only in case need a host file system that is case-sensitive;
        // elsewhere the second write would hit the first file.
        scratch.write("Mixed/README", "");
        scratch.write("Mixed/readme", "");
        pc::SetTestEnvironment("KESTRIVA_DRIVE_C", scratch.path());
    }
    void TearDown() override { pc::ClearTestEnvironment(); }

    testing_support::ScratchDirectory scratch;
};

TEST_F(DosPathTest, DriveLettersMapToTheirDirectoryAndComponentsMatchWithoutCase)
{
    const std::string root = scratch.path();
    // A component that exists takes the host's spelling, while one that doesn't keeps the spelling
    // it was given, as in NOWHERE/FILE.TXT. "C:DOOR" without a backslash also starts at the
    // drive's directory, as no current directory per drive is kept here.
    const struct {
        const char* dos;
        std::string host;
    } cases[] = {
        {"C:\\DOOR\\KESTRIVA.CTL", root + "/Door/Kestriva.Ctl"},
        {"c:\\door\\kestriva.ctl", root + "/Door/Kestriva.Ctl"},
        {"C:/Door/Kestriva.Ctl", root + "/Door/Kestriva.Ctl"},
        {"C:\\\\DOOR\\\\\\KESTRIVA.CTL", root + "/Door/Kestriva.Ctl"},
        {"C:\\door/SCREENS\\main.ans", root + "/Door/Screens/Main.Ans"},
        {"C:DOOR\\KESTRIVA.CTL", root + "/Door/Kestriva.Ctl"},
        {"C:\\DOOR\\NEW.TXT", root + "/Door/NEW.TXT"},
        {"C:\\NOWHERE\\FILE.TXT", root + "/NOWHERE/FILE.TXT"},
        {"C:\\", root},
        {"C:", root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        EXPECT_EQ(dos::HostPath(c.dos), c.host);
    }
}

TEST_F(DosPathTest, DotDotNeverClimbsAboveTheDrivesDirectory)
{
    const std::string root = scratch.path();
    // In C:\DOOR\..\..\MIXED\README the first ".." leaves DOOR, the second has nothing left to
    // leave and is dropped, and MIXED is then looked up in the drive's directory.
    const struct {
        const char* dos;
        std::string host;
    } cases[] = {
        {"C:\\..\\outside\\SECRET.TXT", root + "/outside/SECRET.TXT"},
        {"C:\\..\\..\\..\\DOOR\\KESTRIVA.CTL", root + "/Door/Kestriva.Ctl"},
        {"C:\\DOOR\\..\\..\\MIXED\\README", root + "/Mixed/README"},
        {"C:\\DOOR\\SCREENS\\..\\.\\KESTRIVA.CTL", root + "/Door/Kestriva.Ctl"},
        {"C:/../Door/./Kestriva.Ctl", root + "/Door/Kestriva.Ctl"},
        {"C:..\\DOOR\\KESTRIVA.CTL", root + "/Door/Kestriva.Ctl"},
        {"C:\\..", root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        EXPECT_EQ(dos::HostPath(c.dos), c.host);
    }
}

TEST_F(DosPathTest, AnExactMatchIsPreferredOverOneWithoutCase)
{
    const std::string root = scratch.path();
    EXPECT_EQ(dos::HostPath("C:\\Mixed\\README"), root + "/Mixed/README");
    EXPECT_EQ(dos::HostPath("C:\\Mixed\\readme"), root + "/Mixed/readme");
    // The choice is made for each component: MIXED has no exact match and falls back to Mixed,
    // then readme matches exactly and README is passed over.
    EXPECT_EQ(dos::HostPath("C:\\MIXED\\readme"), root + "/Mixed/readme");
}

TEST_F(DosPathTest, ADriveDirectoryWithATrailingSlashGivesTheSamePaths)
{
    pc::SetTestEnvironment("KESTRIVA_DRIVE_C", scratch.path() + "/");
    EXPECT_EQ(dos::HostPath("C:\\DOOR\\KESTRIVA.CTL"), scratch.path() + "/Door/Kestriva.Ctl");
}

TEST_F(DosPathTest, ALetterWithoutItsVariableStartsAtTheRoot)
{
    const std::string target = scratch.path() + "/Door/Kestriva.Ctl";
    EXPECT_EQ(dos::HostPath("D:" + ToDos(target)), target);
    // Every directory from the root down is matched without case here, not just the names made in
    // SetUp().
    EXPECT_EQ(dos::HostPath("D:" + Upper(ToDos(target))), target);
    EXPECT_EQ(dos::HostPath(ToDos(target)), target);   // no letter at all
    EXPECT_EQ(dos::HostPath("D:\\"), "/");
    EXPECT_EQ(dos::HostPath("\\"), "/");
}

TEST_F(DosPathTest, RelativePathsResolveFromTheCurrentDirectory)
{
    std::string saved(4096, '\0');
    ASSERT_NE(::getcwd(saved.data(), saved.size()), nullptr);
    // getcwd() leaves a terminated string in the 4096 byte buffer; the rest is cut off so that
    // saved holds only the path.
    saved.resize(saved.find('\0'));
    ASSERT_EQ(::chdir(scratch.path().c_str()), 0);
    std::string door = dos::HostPath("door\\KESTRIVA.CTL");
    std::string fresh = dos::HostPath("KESTRIVA.DAT");
    std::string here = dos::HostPath("");
    // The current directory belongs to the whole process, so it is restored before the results are
    // compared. The three paths are taken beforehand because they depend on it.
    ASSERT_EQ(::chdir(saved.c_str()), 0);

    EXPECT_EQ(door, "Door/Kestriva.Ctl");
    EXPECT_EQ(fresh, "KESTRIVA.DAT");
    EXPECT_EQ(here, ".");
}

} // namespace
