/*
 * Shows terminal output to pyte in a separate Python process and turns its text report into a
 * PyteScreen. Segments become scratch files named on the command line in order, so the script can
 * tell which cells each one wrote. The report is a stream of words, each keyword followed by its
 * numbers or colour names. Trouble in running the script or an unknown keyword ends in a
 * std::runtime_error.
 */
#include "tests/host/PyteScreen.h"

#include <sstream>
#include <stdexcept>

#include "tests/support/HostCommand.h"
#include "tests/support/ScratchDirectory.h"

namespace host_test {
namespace {

// Debian's python3-pyte is installed for the system interpreter.
constexpr const char* Python = "/usr/bin/python3";

} // namespace

PyteScreen PlayThroughPyte(const std::vector<std::string>& segments, int columns, int rows, PyteEncoding encoding)
{
    std::string command = std::string(Python) + " " KESTRIVA_SOURCE_DIR "/tests/host/pyte_screen.py " +
                          (encoding == PyteEncoding::Cp437 ? "--cp437 " : "") + std::to_string(columns) + " " + std::to_string(rows);
    int status = 0;
    std::string output;
    {
        // Has to live until the command has run, because the command line names files inside it.
        testing_support::ScratchDirectory directory("pyte");
        for (std::size_t i = 0; i < segments.size(); ++i)
            command += " " + directory.write("segment" + std::to_string(i), segments[i]);
        // Error output is folded in, so that a Python traceback ends up in the exception's text.
        output = testing_support::CommandOutput(command + " 2>&1", &status);
    }
    if (status == -1)
        throw std::runtime_error("cannot run " + command);
    if (status != 0)
        throw std::runtime_error("pyte: " + output);

    PyteScreen screen;
    screen.columns = columns;
    screen.rows = rows;
    screen.cells.resize(static_cast<std::size_t>(columns * rows));
    std::istringstream lines(output);
    std::string word;
    while (lines >> word) {
        if (word == "segment") {
            int number;
            lines >> number;
            // Starts the list that the following "wrote" words append to; one arriving before any
            // "segment" would find no list.
            screen.written.emplace_back();
        } else if (word == "wrote") {
            int row, column;
            lines >> row >> column;
            // The report gives the row first, the stored pair the column first.
            screen.written.back().emplace_back(column, row);
        } else if (word == "cell") {
            int row, column, blink;
            unsigned long codePoint;
            PyteCell cell;
            lines >> row >> column >> codePoint >> cell.foreground >> cell.background >> blink;
            cell.glyph = static_cast<char32_t>(codePoint);
            cell.blink = blink != 0;
            // Rows and columns count from 1: at 80 columns, row 2 and column 3 give index 82.
            // PyteScreen::at uses the same formula, and the two must stay in step.
            screen.cells[static_cast<std::size_t>((row - 1) * columns + column - 1)] = cell;
        } else if (word == "cursor") {
            int visible;
            lines >> screen.cursorRow >> screen.cursorColumn >> visible;
            screen.cursorVisible = visible != 0;
        } else {
            throw std::runtime_error("pyte said: " + output.substr(0, 500));
        }
    }
    return screen;
}

} // namespace host_test
