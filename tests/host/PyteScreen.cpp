#include "tests/host/PyteScreen.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace host_test {
namespace {

// Debian's python3-pyte is installed for the system interpreter.
constexpr const char* Python = "/usr/bin/python3";

std::string RunCapturingOutput(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    char buffer[8192];
    std::size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    status = pclose(pipe);
    return output;
}

} // namespace

PyteScreen PlayThroughPyte(const std::vector<std::string>& segments, int columns, int rows, PyteEncoding encoding)
{
    char directoryTemplate[] = "/tmp/kestriva-pyte-XXXXXX";
    if (!mkdtemp(directoryTemplate))
        throw std::runtime_error("cannot make a scratch directory");
    const std::filesystem::path directory = directoryTemplate;
    std::string command = std::string(Python) + " " KESTRIVA_SOURCE_DIR "/tests/host/pyte_screen.py " +
                          (encoding == PyteEncoding::Cp437 ? "--cp437 " : "") + std::to_string(columns) + " " + std::to_string(rows);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::filesystem::path file = directory / ("segment" + std::to_string(i));
        std::ofstream(file, std::ios::binary) << segments[i];
        command += " " + file.string();
    }
    int status = 0;
    std::string output = RunCapturingOutput(command + " 2>&1", status);
    std::filesystem::remove_all(directory);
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
            screen.written.emplace_back();
        } else if (word == "wrote") {
            int row, column;
            lines >> row >> column;
            screen.written.back().emplace_back(column, row);
        } else if (word == "cell") {
            int row, column, blink;
            unsigned long codePoint;
            PyteCell cell;
            lines >> row >> column >> codePoint >> cell.foreground >> cell.background >> blink;
            cell.glyph = static_cast<char32_t>(codePoint);
            cell.blink = blink != 0;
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
