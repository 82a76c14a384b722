// tools/install-packages deciding what to do on a machine played by fake
// commands, the only ones on PATH beside bash, awk, grep and true: `id -u` gives
// the user, `dpkg-query` knows which packages are installed, `sudo -n`
// works, asks for a password or is not there, and `apt-get` only writes
// down how it was called.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/HostCommand.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;
using testing_support::CommandRun;
using testing_support::RunCommand;
using testing_support::ScratchDirectory;
using testing_support::ShellQuoted;

namespace {

const std::string Script = std::string(KESTRIVA_SOURCE_DIR) + "/tools/install-packages";

const char* const FakeId = R"(#!/bin/sh
[ "$1" = -u ] && echo "$FAKE_UID"
)";
// Prints "name install ok installed" for the installed ones, as
// dpkg-query -W -f='${Package} ${Status}\n' does; fails when one is not.
const char* const FakeDpkgQuery = R"(#!/bin/sh
code=0
for package in "$@"; do
  case "$package" in -*) continue ;; esac
  case " $FAKE_INSTALLED " in
    *" $package "*) echo "$package install ok installed" ;;
    *) echo "dpkg-query: no packages found matching $package" >&2; code=1 ;;
  esac
done
exit $code
)";
const char* const FakeSudo = R"(#!/bin/sh
if [ "$1" = -n ] && [ "$FAKE_SUDO" = works ]; then
  shift
  FAKE_VIA=sudo exec "$@"
fi
echo "sudo: a password is required" >&2
exit 1
)";
const char* const FakeAptGet = R"(#!/bin/sh
echo "${FAKE_VIA:-root} apt-get $*" >>"$FAKE_LOG"
)";

// The program's file in the first folder of PATH that holds it.
std::string programOnPath(const std::string& name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find(':', start), path.size());
        fs::path candidate = fs::path(path.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return name;
}

std::string removed(std::string list, const std::vector<std::string>& packages)
{
    list = " " + list + " ";
    for (const std::string& package : packages)
        list.replace(list.find(" " + package + " "), package.size() + 2, " ");
    return list;
}

struct Machine {
    const char* name;
    const char* uid;
    const char* sudo;                     // "works", "asks" or "none" (not installed)
    std::vector<std::string> missing;     // of the build and test groups
    const char* groups;
    int code;
    const char* output;                   // the script's whole output
    const char* aptCalls;                 // what apt-get wrote down
};

void PrintTo(const Machine& machine, std::ostream* out) { *out << machine.name; }

class InstallPackagesTest : public ::testing::TestWithParam<Machine> {};

TEST_P(InstallPackagesTest, InstallsWhatIsMissingOrNamesTheCommand)
{
    const Machine& machine = GetParam();
    ScratchDirectory scratch("install-packages");
    for (const auto& [name, text] : {std::pair{"id", FakeId}, {"dpkg-query", FakeDpkgQuery},
                                     {"sudo", FakeSudo}, {"apt-get", FakeAptGet}}) {
        if (name == std::string("sudo") && machine.sudo == std::string("none"))
            continue;
        std::string path = scratch.write(std::string("bin/") + name, text);
        fs::permissions(path, fs::perms::owner_all);
    }
    for (const char* tool : {"bash", "awk", "grep", "true"}) {
        fs::create_symlink(programOnPath(tool), scratch.file(std::string("bin/") + tool));
    }
    std::string everything = RunCommand(ShellQuoted(Script) + " --list build test").output;
    everything.pop_back();
    std::string installed = removed(everything, machine.missing);

    std::string log = scratch.file("apt-calls");
    CommandRun run = RunCommand("PATH=" + ShellQuoted(scratch.file("bin")) + " FAKE_UID=" + machine.uid +
                                " FAKE_SUDO=" + machine.sudo + " FAKE_INSTALLED=" + ShellQuoted(installed) +
                                " FAKE_LOG=" + ShellQuoted(log) + " " + ShellQuoted(Script) + " " + machine.groups);
    EXPECT_EQ(run.code, machine.code);
    EXPECT_EQ(run.output, machine.output);
    EXPECT_EQ(fs::exists(log) ? testing_support::ReadHostFile(log) : "", machine.aptCalls);
}

const Machine Machines[] = {
    {"RootInstallsDirectly", "0", "asks", {"libtermkey-dev", "libgtest-dev"}, "build test", 0,
     "install-packages: installing libtermkey-dev libgtest-dev\n",
     "root apt-get update -q\nroot apt-get install -y -q --no-install-recommends libtermkey-dev libgtest-dev\n"},
    {"UserWithSudoInstallsThroughIt", "1000", "works", {"libtermkey-dev", "libgtest-dev"}, "build test", 0,
     "install-packages: installing libtermkey-dev libgtest-dev\n",
     "sudo apt-get update -q\nsudo apt-get install -y -q --no-install-recommends libtermkey-dev libgtest-dev\n"},
    {"UserWithoutSudoGetsTheCommand", "1000", "asks", {"libtermkey-dev", "libgtest-dev"}, "build test", 1,
     "Missing Debian packages; install them with: sudo apt-get install libtermkey-dev libgtest-dev\n", ""},
    {"UserOnAMachineWithoutSudoGetsTheCommand", "1000", "none", {"libtermkey-dev"}, "build", 1,
     "Missing Debian packages; install them with: su -c 'apt-get install libtermkey-dev'\n", ""},
    {"NothingMissingDoesNothing", "1000", "asks", {}, "build test", 0, "", ""},
    // Building asks for no package that only the tests use.
    {"BuildingNeedsNoTestPackage", "1000", "asks", {"libgtest-dev", "libpng-dev", "python3-pyte", "lintian"}, "build",
     0, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Machines, InstallPackagesTest, ::testing::ValuesIn(Machines),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
