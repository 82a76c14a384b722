// Linux paths where the door takes a name apart or puts one together: the
// control-file name, the /P path's closing separator, the display file's
// extension, the last-callers file in the RA directory, and a first argument
// that begins with "/" like a switch. DOS paths keep their forms.
#include <gtest/gtest.h>

#include "door/LastCallersFile.h"
#include "dos/DosProcess.h"
#include "runtime/ControlFile.h"
#include "runtime/DoorSession.h"
#include "runtime/FileDisplay.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

namespace {

// The session record is global and ParseCommandLine writes into it, so each test starts from a
// fresh one.
class LinuxPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        DoorSession = DoorSessionRecord{};
    }
    void TearDown() override { pc::ClearTestEnvironment(); }

    testing_support::ScratchDirectory directory{"linux-paths"};
};

TEST_F(LinuxPathsTest, ControlFileNameIsSplitAtEitherSeparatorAndOnlyItsFileNameIsCut)
{
    // The suffix goes between base name and extension, with the base cut to eight characters and
    // the extension to three: LONGBASENAME.CTLX with 12 gives LONGBASE12.CTL. The dot in
    // last.callers must not count as an extension, or NOEXT would be split in the wrong place. A
    // drive colon ends the folder part too; counted into the name, C:KESTRIVA would be cut to
    // C:KESTRI.
    const struct {
        const char* name;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"/srv/bbs/doors/lastcall/KESTRIVA.CTL", "", "/srv/bbs/doors/lastcall/KESTRIVA.CTL"},
        {"/SRV/BBS/DOORS/LASTCALL/KESTRIVA.CTL", "2", "/SRV/BBS/DOORS/LASTCALL/KESTRIVA2.CTL"},
        {"/home/sysop/.bbs/last.callers/KESTRIVA.CTL", "7", "/home/sysop/.bbs/last.callers/KESTRIVA7.CTL"},
        {"/home/sysop/.bbs/last.callers/LONGBASENAME.CTLX", "12", "/home/sysop/.bbs/last.callers/LONGBASE12.CTL"},
        {"/srv/last.callers/NOEXT", "3", "/srv/last.callers/NOEXT3"},
        {"C:/KESTRIVA/KESTRIVA.CTL", "1", "C:/KESTRIVA/KESTRIVA1.CTL"},
        {"C:\\DOOR.D\\KESTRIVA.CTL", "7", "C:\\DOOR.D\\KESTRIVA7.CTL"},
        {"C:KESTRIVA.CTL", "7", "C:KESTRIVA7.CTL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlFileNameWithSuffix(c.name, c.suffix), c.expected) << c.name;
}

TEST_F(LinuxPathsTest, ALinuxControlFileIsFoundInAFolderWithDots)
{
    std::string folder = directory.makeDirectory(".bbs/last.callers");
    directory.write(".bbs/last.callers/KESTRIVA.CTL", "MAXTIME 17\r\n");
    // An empty command line keeps arguments set by an earlier test out of this one.
    dos::SetCommandLine({});
    std::string upperCased = folder;
    for (char& c : upperCased)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The folder is tried as it stands on disk and in capitals, so on a case-sensitive file system
    // the second round needs a look-up that ignores case.
    for (const std::string& files : {folder + "/", upperCased + "/"}) {
        SCOPED_TRACE(files);
        // Cleared in each round, so that the 17 must come from this reading and not from the one
        // before.
        DoorSession.MaxMinutes = 0;
        EXPECT_EQ(testing_support::RunAsProgram([&] { ReadControlFile(files + "KESTRIVA.CTL"); }), 0);
        EXPECT_EQ(DoorSession.MaxMinutes, 17) << testing_support::ScreenRow(1);
    }
}

TEST_F(LinuxPathsTest, DropFilePathGetsTheSeparatorItIsWrittenWith)
{
    // The separator added at the end follows the one already in the path. A path without any, such
    // as bbs, gets a backslash, and a path that is already closed gets nothing more.
    const struct {
        const char* argument;
        const char* path;
    } cases[] = {
        {"/P/srv/bbs/node1", "/SRV/BBS/NODE1/"},
        {"/P/srv/bbs/node.1/", "/SRV/BBS/NODE.1/"},
        {"/Pc:\\bbs", "C:\\BBS\\"},
        {"/Pc:\\bbs\\", "C:\\BBS\\"},
        {"/Pc:/bbs", "C:/BBS/"},
        {"/Pbbs", "BBS\\"},
    };
    for (const auto& c : cases) {
        // A directory comes first, so the switch under test is a later argument and is read as a
        // switch whatever slashes it holds.
        dos::SetCommandLine({"C:\\DOOR\\", c.argument});
        ParseCommandLine();
        EXPECT_EQ(DoorSession.DropFilePath, c.path) << c.argument;
    }
    // The path is 301 characters long, a slash and 300 letters. It is cut to 254 to leave room for
    // the closing slash, which makes 255 in all.
    std::string longLinux = "/P/" + std::string(300, 'a');
    dos::SetCommandLine({longLinux});
    ParseCommandLine();
    EXPECT_EQ(DoorSession.DropFilePath, "/" + std::string(253, 'A') + "/");
}

TEST_F(LinuxPathsTest, AFirstArgumentThatIsADirectoryIsNoSwitch)
{
    // /var exists on every Linux system and would read as /V.
    dos::SetCommandLine({"/var/", "/N3"});
    ParseCommandLine();
    EXPECT_FALSE(DoorSession.LocalDisplayOff);
    EXPECT_EQ(DoorSession.NodeNumber, 3);

    // Without a fresh record, values from the first parse could pass for results of this one.
    DoorSession = DoorSessionRecord{};
    dos::SetCommandLine({"/V", "/var/"});   // a switch first; later arguments are switches as ever
    ParseCommandLine();
    EXPECT_TRUE(DoorSession.LocalDisplayOff);

    DoorSession = DoorSessionRecord{};
    dos::SetCommandLine({"/H"});
    ParseCommandLine();
    EXPECT_EQ(DoorSession.ForcedMode, ForcedSessionMode::Maintenance);
}

TEST_F(LinuxPathsTest, DisplayFileExtensionIsLookedForInTheFileNameOnly)
{
    // The folder name has a dot of its own. If that counted as the extension, LASTCALL would come
    // back unchanged instead of gaining .ANS.
    directory.write("art.v2/LASTCALL.ANS", "ansi");
    directory.write("art.v2/WELCOME.ANS", "ansi");
    std::string folder = directory.file("art.v2");
    EXPECT_EQ(ChooseDisplayFile(folder + "/LASTCALL", 3), folder + "/LASTCALL.ANS");
    EXPECT_EQ(ChooseDisplayFile(folder + "/WELCOME.ANS", 1), folder + "/WELCOME.ANS");
    EXPECT_EQ(ChooseDisplayFile("C:\\ART.V2\\NONE.TXT", 3), "C:\\ART.V2\\NONE.TXT");
    EXPECT_EQ(ChooseDisplayFile(folder + "/NONE", 3), "ERROR");
}

TEST_F(LinuxPathsTest, LastCallersFileIsJoinedWithTheDirectorysSeparator)
{
    // A path without any slash, RA included, is joined with a backslash. A Linux path gets a slash
    // only when it does not already end in one.
    EXPECT_EQ(LastCallersFileName("C:\\RA"), "C:\\RA\\LASTCALL.bbs");
    EXPECT_EQ(LastCallersFileName("C:\\RA\\"), "C:\\RA\\\\LASTCALL.bbs");
    EXPECT_EQ(LastCallersFileName("/srv/ra.d"), "/srv/ra.d/LASTCALL.bbs");
    EXPECT_EQ(LastCallersFileName("/srv/ra.d/"), "/srv/ra.d/LASTCALL.bbs");
    EXPECT_EQ(LastCallersFileName("RA"), "RA\\LASTCALL.bbs");
}

} // namespace
