// The real door on an installation of Linux paths only, in folders whose
// names hold dots, started from a working directory of its own and with no
// drive mapped; and a DOS path that tries to climb out of its drive.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

std::string upperCased(std::string text)
{
    // toupper is undefined for a negative int, so each char passes through unsigned char first; a
    // path byte above 7Fh would otherwise be negative where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class LinuxInstallationTest : public ::testing::TestWithParam<bool> {};

} // namespace

// The parameter: the files path upper-cased, as the setup stores it.
TEST_P(LinuxInstallationTest, EveryFileIsFoundFromAnyWorkingDirectory)
{
    PeerSetup setup = StandardSetup();
    DoorUnderTest door(Transport::Inherited, setup);
    testing_support::DoorInstallation& install = door.installation();
    const std::string root = install.root().string();
    const std::string doorFolder = root + "/home/.bbs/doors/last.callers/";
    // Only the path stored in the configuration changes case, root included. The folder on disk
    // and the door's argument keep theirs, so on a case-sensitive file system the true run passes
    // only if the door matches names regardless of case.
    const std::string filesPath = GetParam() ? upperCased(doorFolder) : doorFolder;

    // The root is known only once the door under test exists, so the record is patched and encoded
    // here instead of in setup before construction.
    kestriva::ConfigRecord config = setup.config;
    config.FilesPath.assign(filesPath);
    config.ScreenFile.assign(root + "/home/.bbs/art.v2/lastcall");   // no extension: .ANS for ANSI
    kestriva::ConfigImage image = kestriva::EncodeConfigRecord(config);
    // Built from iterators because the image is binary: a zero byte inside it must not end the
    // string.
    install.writeFile("home/.bbs/doors/last.callers/KESTRIVA.DAT", std::string(image.begin(), image.end()));
    install.writeFile("home/.bbs/doors/last.callers/KESTRIVA.CTL", setup.controlFile);
    install.writeFile("home/.bbs/art.v2/lastcall.ans", setup.screen);
    install.writeFile("home/.bbs/nodes/node.1/DOOR.SYS", setup.doorSys);
    // rename does not create folders: home/.bbs has to be there already, so this follows the
    // writes beneath it.
    std::filesystem::rename(install.root() / "RA", install.root() / "home/.bbs/ra.data");
    // The installation's root holds none of the door's files any more.
    for (const char* name : {"KESTRIVA.DAT", "KESTRIVA.CTL", "SCREEN.ANS", "DOOR.SYS"})
        std::filesystem::remove(install.root() / name);
    // An empty working directory: a file looked up relative to it would not be found.
    std::filesystem::create_directories(install.root() / "elsewhere");

    door.setWorkingDirectory(root + "/elsewhere");
    door.setArguments({doorFolder, "/P" + root + "/home/.bbs/nodes/node.1"});
    door.setEnvironment("RA", root + "/home/.bbs/ra.data");
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(RipQuery)) << door.doorOutput();
    door.caller().type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCaller(Prompt)) << PlainText(door.caller().received()) << door.doorOutput();
    door.caller().type(" ");
    ASSERT_TRUE(door.waitForCallerText("Evil"));
    // Page one's prompt is still in the received text, so the search starts at the last
    // clear-screen sequence; otherwise "q" could be typed before page two is complete.
    ASSERT_TRUE(door.waitForCaller(Prompt, door.caller().received().rfind("\x1b[2J")));
    door.caller().type("q");
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << door.doorOutput();
    std::string seen = PlainText(door.caller().received());
    EXPECT_NE(seen.find(ScreenTitle), std::string::npos) << seen;
    EXPECT_NE(seen.find("Alice Example"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("missing"), std::string::npos) << seen;
}

INSTANTIATE_TEST_SUITE_P(FilesPath, LinuxInstallationTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UpperCased" : "AsTyped"; });

TEST(DriveEscapeTest, DotDotStaysInsideTheDriveAndTheSecretIsNotShown)
{
    PeerSetup setup = StandardSetup();
    setup.config.ScreenFile.assign("C:\\..\\outside\\SECRET.TXT");
    DoorUnderTest door(Transport::Inherited, setup);
    testing_support::DoorInstallation& install = door.installation();
    // The file really exists where the climb would lead: with C: mapped to root/drive,
    // "..\outside\SECRET.TXT" taken literally is root/outside/SECRET.TXT. Without it the check for
    // the secret would prove nothing.
    install.writeFile("outside/SECRET.TXT", "TOP SECRET\x1a");
    std::filesystem::create_directories(install.root() / "drive");
    door.setEnvironment("KESTRIVA_DRIVE_C", (install.root() / "drive").string());
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(RipQuery));
    door.caller().type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCaller(Prompt)) << PlainText(door.caller().received());
    std::string seen = PlainText(door.caller().received());
    EXPECT_EQ(seen.find("TOP SECRET"), std::string::npos) << "a file above drive C: was shown";
    // The message quotes the DOS path as configured, not the Linux path it was mapped to. Finding
    // it also shows that the display was attempted, not skipped.
    EXPECT_NE(seen.find("File C:\\..\\outside\\SECRET.TXT missing - please inform sysop"), std::string::npos) << seen;
}
