/*
 * Boots the virtual PC for a test, runs code on it as a program, and reads the text screen
 * straight from video memory. Booting also clears the environment and command line, so one test's
 * settings do not reach the next.
 */
#include "tests/support/TestMachine.h"

#include "dos/DosProcess.h"
#include "dos/ProgramRun.h"
#include "machine/Memory.h"
#include "machine/SerialBoard.h"

namespace testing_support {

void BootTestMachine(pc::CalendarDate date, pc::TimeOfDay time)
{
    dos::ResetMachine();
    pc::ClearTestEnvironment();
    dos::SetCommandLine({});
    pc::UseTestClock(date, time);
    pc::SetTestClockLimit(3 * 3600 * 1000);
}

int RunAsProgram(const std::function<void()>& body)
{
    int exitCode = 0;
    try {
        body();
        // A body that simply returns ends through Halt as well, so both ways out arrive as
        // ProgramEnd, which carries the exit code.
        dos::Halt(0);
    } catch (const dos::ProgramEnd& end) {
        exitCode = end.exitCode;
    }
    // As at the end of a real run: what the lines still hold goes out.
    pc::ShutdownSerialPorts(dos::EndBegan());
    return exitCode;
}

std::string ScreenRow(int row)
{
    std::string text;
    const uint8_t* video = pc::VideoMemory();
    // A cell is two bytes, character then attribute: with 80 columns, row 2 column 1 starts at
    // byte 160.
    for (int column = 1; column <= pc::ScreenColumns; ++column)
        text.push_back(static_cast<char>(video[((row - 1) * pc::ScreenColumns + column - 1) * 2]));
    return text;
}

std::string TextAt(int column, int row, std::size_t length)
{
    return ScreenRow(row).substr(static_cast<std::size_t>(column - 1), length);
}

bool ScreenShows(std::string_view text)
{
    // Rows are searched one at a time, so text that wraps onto the next row is not found.
    for (int row = 1; row <= pc::ScreenRows; ++row)
        if (ScreenRow(row).find(text) != std::string::npos)
            return true;
    return false;
}

uint8_t CellChar(int column, int row)
{
    return pc::VideoMemory()[((row - 1) * pc::ScreenColumns + column - 1) * 2];
}

uint8_t CellAttr(int column, int row)
{
    return pc::VideoMemory()[((row - 1) * pc::ScreenColumns + column - 1) * 2 + 1];
}

} // namespace testing_support
