// The Debian package `make deb` builds, made here with the build's own CPack
// configuration into a scratch folder: its name and control fields, its
// Depends against the libraries the programs link, its files against what
// `cmake --install` lays out, the programs run from a scratch root it is
// unpacked into (dpkg -x), and lintian's verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/SampleInstallation.h"
#include "tests/support/HostCommand.h"
#include "tests/support/FreshInstallationSession.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;
using testing_support::CommandRun;
using testing_support::RunCommand;
using testing_support::ScratchDirectory;
using testing_support::ShellQuoted;

namespace {

const std::string BuildDir = KESTRIVA_BUILD_DIR;
const std::string Version = kestriva::ProgramVersion;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            result.push_back(line);
    return result;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// Each regular file below root, as a path relative to it.
std::set<std::string> regularFiles(const std::string& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

// The package, built once for all the tests, and unpacked into a root.
class DebianPackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian", "objdump"})
            if (RunCommand(std::string("command -v ") + tool).code != 0)
                problem_ = std::string(tool) + " is not installed (tools/install-packages test installs it)";
        if (!problem_.empty())
            return;
        scratch_ = std::make_unique<ScratchDirectory>("deb");
        std::string architecture = trimmed(RunCommand("dpkg --print-architecture").output);
        deb_ = scratch_->file("kestriva_" + Version + "_" + architecture + ".deb");
        // Made under a umask of 000, the loosest a builder may have: the
        // modes in the package must not come from it.
        CommandRun built = RunCommand("umask 000 && cpack --config " + ShellQuoted(BuildDir + "/CPackConfig.cmake") +
                                      " -B " + ShellQuoted(scratch_->path()));
        if (built.code != 0 || !fs::is_regular_file(deb_)) {
            problem_ = "cpack did not make " + deb_ + ":\n" + built.output;
            return;
        }
        root_ = scratch_->makeDirectory("root");
        CommandRun unpacked = RunCommand("dpkg -x " + ShellQuoted(deb_) + " " + ShellQuoted(root_));
        if (unpacked.code != 0)
            problem_ = "dpkg -x failed:\n" + unpacked.output;
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    void SetUp() override
    {
        if (!problem_.empty())
            FAIL() << problem_;
    }

    static std::string field(const std::string& name)
    {
        return trimmed(RunCommand("dpkg-deb -f " + ShellQuoted(deb_) + " " + name).output);
    }

    static inline std::unique_ptr<ScratchDirectory> scratch_;
    static inline std::string problem_;
    static inline std::string deb_;
    static inline std::string root_;
};

TEST_F(DebianPackageTest, ControlFieldsNameTheProgramsVersionAndDependOnEveryLinkedLibrary)
{
    EXPECT_EQ(field("Package"), "kestriva");
    EXPECT_EQ(field("Version"), Version);
    EXPECT_EQ(field("Architecture"), trimmed(RunCommand("dpkg --print-architecture").output));
    EXPECT_NE(field("Maintainer"), "");
    EXPECT_NE(field("Description"), "");

    // Each shared library a program needs belongs to a package the Depends
    // field names. The library is looked up as this machine's loader finds
    // it, by its folder and name (a library of another architecture lies
    // elsewhere).
    std::string depends = ", " + field("Depends") + ",";
    for (const auto& program : fs::directory_iterator(root_ + "/usr/bin")) {
        std::string path = ShellQuoted(program.path().string());
        CommandRun owners = RunCommand(
            "for library in $(objdump -p " + path + " | awk '$1 == \"NEEDED\" { print $2 }'); do"
            "  found=$(ldd " + path + " | awk -v l=\"$library\" '$1 == l { print $3 }');"
            "  echo \"$library $(dpkg -S \"*/$(basename \"$(dirname \"$found\")\")/$library\" | head -n1 | cut -d: -f1)\";"
            "done");
        ASSERT_EQ(owners.code, 0) << owners.output;
        ASSERT_FALSE(lines(owners.output).empty()) << program.path();
        for (const std::string& line : lines(owners.output)) {
            std::string package = line.substr(line.find(' ') + 1);
            ASSERT_FALSE(package.empty()) << line;
            EXPECT_TRUE(depends.find(", " + package + " ") != std::string::npos ||
                        depends.find(", " + package + ",") != std::string::npos)
                << program.path().filename() << " needs " << line << ", not in Depends:" << depends;
        }
    }
}

TEST_F(DebianPackageTest, HoldsWhatTheInstallLaysOutWithItsDocuments)
{
    // What `cmake --install` puts below /usr, manual pages compressed as
    // Debian keeps them, is exactly what the package holds.
    ScratchDirectory stage("deb-stage");
    CommandRun install = RunCommand("DESTDIR=" + ShellQuoted(stage.path()) + " cmake --install " +
                                    ShellQuoted(BuildDir) + " --prefix /usr");
    ASSERT_EQ(install.code, 0) << install.output;
    std::set<std::string> expected;
    for (const std::string& file : regularFiles(stage.path()))
        expected.insert(file.rfind("usr/share/man/", 0) == 0 ? file + ".gz" : file);
    EXPECT_EQ(regularFiles(root_), expected);

    for (const char* file : {"usr/bin/kestriva", "usr/bin/kestriva-setup", "usr/share/man/man1/kestriva.1.gz",
                             "usr/share/man/man1/kestriva-setup.1.gz", "usr/share/kestriva/LASTCALL.ANS",
                             "usr/share/kestriva/KESTRIVA.CTL", "usr/share/kestriva/enigma/kestriva_logoff.js",
                             "usr/share/doc/kestriva/copyright",
                             "usr/share/doc/kestriva/changelog.gz", "usr/share/doc/kestriva/README.md"})
        EXPECT_TRUE(fs::is_regular_file(root_ + "/" + file)) << file;

    // The changelog's newest entry is this version.
    CommandRun changelog = RunCommand("zcat " + ShellQuoted(root_ + "/usr/share/doc/kestriva/changelog.gz"));
    EXPECT_EQ(changelog.output.rfind("kestriva (" + Version + ") ", 0), 0u) << changelog.output;

    // The listing of the archive (dpkg-deb -c) has the same files, owned by root.
    CommandRun listing = RunCommand("dpkg-deb -c " + ShellQuoted(deb_));
    ASSERT_EQ(listing.code, 0) << listing.output;
    std::set<std::string> listed;
    for (const std::string& line : lines(listing.output)) {
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
        if (line[0] == '-')
            listed.insert(line.substr(line.find("./") + 2));
    }
    EXPECT_EQ(listed, expected);
}

TEST_F(DebianPackageTest, ModesAreDebiansWhateverTheBuildersUmask)
{
    // Folders drwxr-xr-x, programs -rwxr-xr-x, every other file -rw-r--r--.
    CommandRun listing = RunCommand("dpkg-deb -c " + ShellQuoted(deb_));
    ASSERT_EQ(listing.code, 0) << listing.output;
    std::size_t folders = 0;
    for (const std::string& line : lines(listing.output)) {
        std::string mode = line.substr(0, 10);
        std::string path = line.substr(line.find("./") + 1);
        if (mode[0] == 'd') {
            ++folders;
            EXPECT_EQ(mode, "drwxr-xr-x") << line;
        } else if (path.rfind("/usr/bin/", 0) == 0) {
            EXPECT_EQ(mode, "-rwxr-xr-x") << line;
        } else {
            EXPECT_EQ(mode, "-rw-r--r--") << line;
        }
    }
    EXPECT_GE(folders, 8u) << listing.output;
    // The control files, too.
    CommandRun control = RunCommand("dpkg-deb --ctrl-tarfile " + ShellQuoted(deb_) + " | tar -tvf -");
    ASSERT_EQ(control.code, 0) << control.output;
    for (const std::string& line : lines(control.output))
        EXPECT_TRUE(line.rfind("drwxr-xr-x", 0) == 0 || line.rfind("-rw-r--r--", 0) == 0 ||
                    line.rfind("-rwxr-xr-x", 0) == 0)
            << line;
}

TEST_F(DebianPackageTest, TheDescriptionNamesTheFourProgramsAndTheCopyrightTheMitLicence)
{
    std::string description = field("Description");
    for (const char* program : {"KESTRIVA", "kestriva-setup", "kestriva-callers", "kestriva-preview"})
        EXPECT_NE(description.find(program), std::string::npos) << program << " is not in:\n" << description;
    std::string copyright = RunCommand("cat " + ShellQuoted(root_ + "/usr/share/doc/kestriva/copyright")).output;
    EXPECT_NE(copyright.find("MIT License"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("Copyright (c) 2026 the KESTRIVA developers"), std::string::npos) << copyright;
    EXPECT_EQ(copyright.find("No licence"), std::string::npos) << copyright;
}

TEST_F(DebianPackageTest, ProgramsRunFromTheUnpackedRoot)
{
    const std::string bin = root_ + "/usr/bin/";
    for (const auto& program : fs::directory_iterator(bin)) {
        std::string name = program.path().filename().string();
        CommandRun version = RunCommand(ShellQuoted(program.path().string()) + " --version");
        EXPECT_EQ(version.code, 0) << name;
        EXPECT_EQ(version.output, name + " " + Version + "\n");
    }
    for (const auto& page : fs::directory_iterator(root_ + "/usr/share/man/man1")) {
        CommandRun rendered = RunCommand("MANWIDTH=80 man -l " + ShellQuoted(page.path().string()));
        EXPECT_EQ(rendered.code, 0) << page.path();
        EXPECT_NE(rendered.output.find("NAME"), std::string::npos) << page.path();
    }

    // A first installation by the unpacked setup, and a caller's session
    // there with the unpacked door.
    testing_support::ExpectACallerSessionInAFreshInstallation(root_ + "/usr/bin");
}

TEST_F(DebianPackageTest, LintianReportsNoError)
{
    // Its other findings are printed for the record.
    CommandRun lintian = RunCommand("lintian --display-info " + ShellQuoted(deb_));
    std::vector<std::string> errors;
    for (const std::string& line : lines(lintian.output)) {
        std::cout << "lintian: " << line << "\n";
        if (line.rfind("E: ", 0) == 0)
            errors.push_back(line);
    }
    EXPECT_TRUE(errors.empty()) << lintian.output;
    EXPECT_EQ(lintian.code, 0) << lintian.output;
}

} // namespace
