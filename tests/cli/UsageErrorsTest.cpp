// The one usage-error style of the Linux programs: each, given an unknown
// option, an option without its value or a number that is not one, ends
// with exit code 2, its name and what is wrong, then its usage lines, all on
// standard error, having done nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/HostCommand.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuoted;

const std::string BuildDir = KESTRIVA_BUILD_DIR;

struct Case {
    const char* program;
    std::vector<std::string> arguments;
    const char* message;
};

const Case Cases[] = {
    {"kestriva", {"--colour"}, "unknown option --colour"},
    {"kestriva-setup", {"--colour"}, "unknown option --colour"},
    {"kestriva-setup", {"--init", "a", "b"}, "--init takes one directory"},
    {"kestriva-setup", {"a"}, "the editor takes no arguments; a directory goes with --init"},
    {"kestriva-preview", {"--colour"}, "unknown option --colour"},
    {"kestriva-preview", {"--date"}, "--date needs a value"},
    {"kestriva-preview", {"--page", "two"}, "--page takes a whole number from 1 to 1000000, not \"two\""},
    {"kestriva-preview", {"--page=0"}, "--page takes a whole number from 1 to 1000000, not \"0\""},
    {"kestriva-callers", {"list", "--colour"}, "unknown option --colour"},
    {"kestriva-callers", {"add", "--name", "X", "--keep"}, "--keep needs a value"},
    {"kestriva-callers", {"--node=x", "end"}, "--node takes a whole number from 0 to 255, not \"x\""},
    {"kestriva-callers", {"list", "--json=yes"}, "--json takes no value"},
    {"kestriva-callers", {"list", "--keep", "3"}, "--keep is not an option of list"},
    {"kestriva-callers", {"frobnicate"}, "unknown command frobnicate"},
};

TEST(UsageErrorsTest, EveryProgramEndsAUsageErrorOneWay)
{
    testing_support::ScratchDirectory folder("usage");
    for (const Case& c : Cases) {
        std::string command = "cd " + ShellQuoted(folder.path()) + " && KESTRIVA_LOCAL=none RA=" +
                              ShellQuoted(folder.path()) + " " + ShellQuoted(BuildDir + "/" + c.program);
        std::string shown = c.program;
        for (const std::string& argument : c.arguments) {
            command += " " + ShellQuoted(argument);
            shown += " " + argument;
        }
        SCOPED_TRACE(shown);
        // Standard error only; standard output goes to a file of its own.
        testing_support::CommandRun run = RunCommand(command + " 2>&1 >" + ShellQuoted(folder.path() + "/.out"));
        EXPECT_EQ(run.code, 2) << run.output;
        std::string expected = std::string(c.program) + ": " + c.message + "\nUsage: " + c.program + " ";
        EXPECT_EQ(run.output.rfind(expected, 0), 0u) << run.output;
        EXPECT_EQ(std::filesystem::file_size(folder.path() + "/.out"), 0u) << "standard output is for answers";
        std::filesystem::remove(folder.path() + "/.out");
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "a usage error wrote something";
    }
}

} // namespace
