#pragma once
// What an independent terminal emulator (pyte) shows after it is fed
// terminal output; see pyte_screen.py.
#include <string>
#include <utility>
#include <vector>

namespace host_test {

struct PyteCell {
    char32_t glyph = U' ';
    std::string foreground, background;   // "default", "cN" (ANSI order), "#rrggbb"
    bool blink = false;
};

struct PyteScreen {
    int columns = 0, rows = 0;
    std::vector<PyteCell> cells;
    // The cells (column, row) each segment wrote, in order.
    std::vector<std::vector<std::pair<int, int>>> written;
    int cursorColumn = 0, cursorRow = 0;
    bool cursorVisible = false;

    const PyteCell& at(int column, int row) const
    {
        return cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
    }
};

// How the terminal reads the bytes it is fed.
enum class PyteEncoding { Utf8, Cp437 };

// Feeds the segments in turn; throws with pyte's complaint when it fails.
PyteScreen PlayThroughPyte(const std::vector<std::string>& segments, int columns = 80, int rows = 25,
                           PyteEncoding encoding = PyteEncoding::Utf8);

} // namespace host_test
