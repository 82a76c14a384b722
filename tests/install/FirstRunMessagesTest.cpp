// What the programs tell a sysop on the first run: kestriva --help names RA
// and every KESTRIVA_ setting of the manual page; kestriva-setup without a
// record says so and points to --init before any menu opens, and takes -h
// as --help.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/HostCommand.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

namespace {

const std::string BuildDir = KESTRIVA_BUILD_DIR;
const std::string SourceDir = KESTRIVA_SOURCE_DIR;

// Standard output and error of the command, and its exit code.
std::string outputOf(const std::string& command, int& code)
{
    int status = -1;
    std::string output = testing_support::CommandOutput(command + " 2>&1 </dev/null", &status);
    code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// The KESTRIVA_ settings the manual page names, COM2..COM4 written as COM1.
std::set<std::string> settingsOfTheManualPage()
{
    std::string page = testing_support::ReadHostFile(SourceDir + "/man/kestriva.1");
    std::set<std::string> names;
    const std::regex setting("KESTRIVA_[A-Z0-9_]+");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), setting); it != std::sregex_iterator(); ++it)
        names.insert(std::regex_replace(it->str(), std::regex("COM[1-4]"), "COM1"));
    return names;
}

TEST(FirstRunMessagesTest, DoorHelpListsRaAndEverySettingOfTheManualPageInAFewLines)
{
    int code = -1;
    std::string help = outputOf("'" + BuildDir + "/kestriva' --help", code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(help.find("\n  RA "), std::string::npos) << help;
    std::set<std::string> names = settingsOfTheManualPage();
    EXPECT_GE(names.size(), 8u) << "the manual page lost its environment";
    for (const std::string& name : names)
        EXPECT_NE(help.find(name), std::string::npos) << name << " is not in --help:\n" << help;
    EXPECT_LE(std::count(help.begin(), help.end(), '\n'), 24) << "--help no longer fits a screen";
}

TEST(FirstRunMessagesTest, SetupWithoutARecordSaysSoAndSuggestsInit)
{
    testing_support::ScratchDirectory folder("setup-first", "/tmp");
    const std::string setup = "'" + BuildDir + "/kestriva-setup'";
    int code = -1;
    std::string output = outputOf("cd '" + folder.path() + "' && " + setup, code);
    std::size_t told = output.find("there is no KESTRIVA.DAT in " + folder.path());
    EXPECT_NE(told, std::string::npos) << output;
    EXPECT_NE(output.find("kestriva-setup --init"), std::string::npos) << output;
    // Then it goes on to its menus as ever, which need a terminal here.
    EXPECT_EQ(code, 1);
    std::size_t menus = output.find("needs a terminal");
    EXPECT_NE(menus, std::string::npos) << output;
    EXPECT_LT(told, menus) << "the record is told about before the menus: " << output;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "the notice wrote something";

    // With the record there nothing is said about it.
    folder.write("KESTRIVA.DAT", std::string(2357, '\0'));
    output = outputOf("cd '" + folder.path() + "' && " + setup, code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("needs a terminal"), std::string::npos) << output;
    EXPECT_EQ(output.find("there is no KESTRIVA.DAT"), std::string::npos) << output;
}

TEST(FirstRunMessagesTest, SetupTakesDashHAsHelp)
{
    const std::string setup = "'" + BuildDir + "/kestriva-setup'";
    int helpCode = -1;
    int shortCode = -1;
    std::string help = outputOf(setup + " --help", helpCode);
    std::string dashH = outputOf(setup + " -h", shortCode);
    EXPECT_EQ(shortCode, 0);
    EXPECT_EQ(dashH, help);
    EXPECT_EQ(dashH.rfind("Usage: kestriva-setup", 0), 0u) << dashH;
}

} // namespace
