/*
 * Gives each test its own scratch folder with a list path in it, and runs the program with that
 * path put ahead of the arguments. Tests read the result back through the program's own JSON
 * listing, so they check what it prints, not the bytes on disk.
 */
#pragma once
// A scratch LASTCALL.BBS that the real program changes, and its records as
// `list --json` shows them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/callers/CallersProgram.h"
#include "tests/support/ScratchDirectory.h"

namespace callers_test {

class CallersListTest : public ::testing::Test {
protected:
    testing_support::ScratchDirectory scratch{"callers"};
    std::string list = scratch.file("LASTCALL.BBS");

    ProgramRun run(std::vector<std::string> arguments, const Environment& environment = {})
    {
        arguments.insert(arguments.begin(), {"--file", list});
        return RunCallers(arguments, environment);
    }

    std::vector<nlohmann::json> listed()
    {
        ProgramRun listing = run({"list", "--json"});
        EXPECT_EQ(listing.exitCode, 0) << listing.err;
        std::vector<nlohmann::json> records;
        std::size_t at = 0;
        // Takes one record from each line that a newline ends: "{a}\n{b}\n" gives two. Text after
        // the last newline would be left out.
        for (std::size_t end; (end = listing.out.find('\n', at)) != std::string::npos; at = end + 1)
            records.push_back(nlohmann::json::parse(listing.out.substr(at, end - at)));
        return records;
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> found;
        for (const nlohmann::json& record : listed())
            found.push_back(record["name"]);
        return found;
    }
};

} // namespace callers_test
