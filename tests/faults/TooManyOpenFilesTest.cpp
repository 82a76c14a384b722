// The real door started under a limit of open files so low that opening
// its own record fails with EMFILE: the sysop reads DOS error 4, "too many
// open files", not a refused access that sends him to look at modes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DoorInstallation.h"
#include "tests/support/HostCommand.h"

using testing_support::ShellQuoted;

namespace {

const std::string BuildDir = KESTRIVA_BUILD_DIR;

TEST(TooManyOpenFilesTest, AFullDescriptorTableIsDosErrorFour)
{
    testing_support::DoorInstallation install;
    testing_support::InstallSetup(testing_support::StandardSetup(), install);
    const std::string door = ShellQuoted(BuildDir + "/kestriva");
    const std::string folder = ShellQuoted(install.dosRoot());
    // How many descriptors the program takes before it opens KESTRIVA.DAT
    // depends on the C library; some limit in this range meets the open.
    // (With /L and no keyboard a door that got further ends at once.)
    bool errorFourSeen = false;
    for (int limit = 3; limit <= 10; ++limit) {
        // The leak checker of a sanitized build needs descriptors of its own
        // at exit, which this limit does not leave it.
        testing_support::CommandRun run = testing_support::RunCommand(
            "cd " + folder + " && ulimit -n " + std::to_string(limit) + " && RA=" + folder +
            " KESTRIVA_LOCAL=none ASAN_OPTIONS=detect_leaks=0 " + door + " " + folder + " /L");
        SCOPED_TRACE("ulimit -n " + std::to_string(limit) + ":\n" + run.output);
        EXPECT_EQ(run.output.find("(file access denied)"), std::string::npos);
        if (run.output.find("I/O error 4 (too many open files) on file") != std::string::npos) {
            errorFourSeen = true;
            EXPECT_EQ(run.code, 4);
        }
    }
    EXPECT_TRUE(errorFourSeen) << "no limit made an open fail";
}

} // namespace
