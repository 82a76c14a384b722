/*
 * Drives the drop-file readers against the global DoorSession and compares what they leave there.
 * SetUp creates the scratch directory and boots a session whose DropFilePath points to it; a test
 * then writes a file or switches to a fixture folder, calls a reader and checks the fields it
 * names. RunReader covers readers that may end the program, taking the outcome from the exit code
 * and the 25 screen rows. A reset has to come before a change of folder or session field, since it
 * boots anew.
 */
#include "tests/dropfiles/DropFileTesting.h"

#include <filesystem>

#include "runtime/DoorSession.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

namespace dropfile_testing {
namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The host directory as a DOS directory prefix.
std::string dosDirectory(const std::string& hostDirectory)
{
    std::string dos = hostDirectory;
    for (char& c : dos)
        if (c == '/')
            c = '\\';
    // The path is used as a prefix, so it has to end in a backslash before a file name is added.
    if (dos.empty() || dos.back() != '\\')
        dos.push_back('\\');
    return dos;
}

} // namespace

template <typename Value, typename Actual>
void expectField(const char* field, const std::optional<Value>& expected, const Actual& actual)
{
    // An empty optional means the case says nothing about this field.
    if (expected) {
        EXPECT_EQ(actual, *expected) << field;
    }
}

void ExpectSession(const Expected& expected)
{
    const DoorSessionRecord& s = DoorSession;
    expectField("UserFirstName", expected.first, s.UserFirstName);
    expectField("UserLastName", expected.last, s.UserLastName);
    // Widened to int to match the optional; an 8-bit value could otherwise print as a character
    // when a check fails.
    expectField("ComPort", expected.comPort, static_cast<int>(s.ComPort));
    expectField("BaudRate", expected.baudRate, s.BaudRate);
    expectField("LockedBaud", expected.lockedBaud, s.LockedBaud);
    expectField("LocalMode", expected.local, s.LocalMode);
    expectField("MinutesLeft", expected.minutes, static_cast<int>(s.MinutesLeft));
    expectField("GraphicsLevel", expected.graphics, static_cast<int>(s.GraphicsLevel));
    expectField("NodeNumber", expected.node, static_cast<int>(s.NodeNumber));
    expectField("SysopFirstName", expected.sysopFirst, s.SysopFirstName);
    expectField("SysopLastName", expected.sysopLast, s.SysopLastName);
    expectField("ColorCodeOne", expected.colorCodeOne, s.ColorCodeOne);
}

ReaderOutcome RunReader(const std::function<void()>& reader)
{
    ReaderOutcome outcome;
    bool returned = false;
    outcome.exitCode = testing_support::RunAsProgram([&] {
        reader();
        // Reached only if the reader comes back, so a reader that ends the program leaves the flag
        // false.
        returned = true;
    });
    outcome.halted = !returned;
    outcome.firstRow = trimmed(testing_support::ScreenRow(1));
    for (int row = 1; row <= 25; ++row) {
        std::string text = trimmed(testing_support::ScreenRow(row));
        // Matches at the start of the row; if several rows match, the lowest one on the screen is
        // kept.
        if (text.rfind("ERROR: ", 0) == 0)
            outcome.errorLine = text;
    }
    return outcome;
}

void DropFileTest::SetUp()
{
    // On failure the assertion leaves SetUp here, before resetSession would use the empty
    // scratch_.
    ASSERT_NO_THROW(scratch_.emplace("dropfiles"));
    resetSession();
}

void DropFileTest::TearDown() { scratch_.reset(); }

void DropFileTest::resetSession()
{
    testing_support::BootTestDoor();
    DoorSession.DropFilePath = dosDirectory(scratch_->path());
}

void DropFileTest::writeFile(const std::string& name, std::string_view bytes)
{
    ASSERT_TRUE(testing_support::WriteHostFile(scratch_->file(name), bytes));
}

void DropFileTest::writeLines(const std::string& name, const std::vector<std::string>& lines,
                              std::string_view lineEnd)
{
    writeFile(name, JoinLines(lines, lineEnd));
}

void DropFileTest::removeFile(const std::string& name) { std::filesystem::remove(scratch_->file(name)); }

void DropFileTest::useFixtureFolder(const std::string& folder)
{
    DoorSession.DropFilePath = dosDirectory(std::string(KESTRIVA_FIXTURES) + "/dropfiles/" + folder);
}

} // namespace dropfile_testing
