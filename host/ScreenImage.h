#pragma once
// A text screen as the sysop's terminal is handed it: 80x25 cells, the 16
// attribute colours as shown now, and the cursor; and how colours reach the
// terminal.
#include <array>
#include <cstdint>

namespace host {

struct ScreenCell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;   // low 4 bits foreground, bits 4-6 background, bit 7 blink
    bool operator==(const ScreenCell&) const = default;
};

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;   // 0..255
    bool operator==(const Rgb&) const = default;
};

constexpr int TerminalColumns = 80;
constexpr int TerminalRows = 25;

struct ScreenImage {
    std::array<ScreenCell, TerminalColumns * TerminalRows> cells{};
    std::array<Rgb, 16> palette{};      // the 16 attribute colours as shown now
    int cursorColumn = 1;               // 1-based
    int cursorRow = 1;
    bool cursorVisible = true;
};

// How colours reach the terminal: the 16 standard colours (a palette colour
// is shown as the nearest of them), or 24-bit colour straight from the
// palette.
enum class ColorDepth {
    Sixteen,
    Truecolor,
};

} // namespace host
