#pragma once
// Helpers for the drop-file reader tests: a scratch drop-file directory,
// fixture folders, the session fields a case expects, and the end of the
// program a fatal error causes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

namespace dropfile_testing {

// What a case expects of DoorSession; fields left empty are not checked.
struct Expected {
    std::optional<std::string> first{};
    std::optional<std::string> last{};
    std::optional<int> comPort{};
    std::optional<int32_t> baudRate{};
    std::optional<int32_t> lockedBaud{};
    std::optional<bool> local{};
    std::optional<int> minutes{};
    std::optional<int> graphics{};
    std::optional<int> node{};
    std::optional<std::string> sysopFirst{};
    std::optional<std::string> sysopLast{};
    std::optional<bool> colorCodeOne{};
};

void ExpectSession(const Expected& expected);

// How a reader run as a program ended.
struct ReaderOutcome {
    bool halted = false;     // ended the program instead of returning
    int exitCode = -1;
    std::string errorLine;   // the local screen's "ERROR: ..." row, trimmed
    std::string firstRow;    // row 1 of the local screen, trimmed
};

ReaderOutcome RunReader(const std::function<void()>& reader);

using testing_support::JoinLines;

class DropFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh machine and session, reading drop files from the scratch
    // directory (which keeps its files).
    void resetSession();
    void writeFile(const std::string& name, std::string_view bytes);
    void writeLines(const std::string& name, const std::vector<std::string>& lines,
                    std::string_view lineEnd = "\r\n");
    void removeFile(const std::string& name);
    // Reads drop files from tests/fixtures/dropfiles/<folder> instead.
    void useFixtureFolder(const std::string& folder);

    std::optional<testing_support::ScratchDirectory> scratch_;
};

} // namespace dropfile_testing
