#pragma once
// Turns text screen images into the bytes that bring a terminal from what it
// shows now to the new image.
//
// The renderer keeps a shadow of what the terminal shows (glyph and resolved
// colours per cell, the pen, cursor place and visibility) and emits only what
// differs. A cell is compared by what it looks like, so a palette change
// redraws exactly the cells whose colours changed.
#include <array>
#include <cstdint>
#include <string>

#include "host/ScreenImage.h"

namespace host {

// Truecolor when COLORTERM says the terminal has it ("truecolor" or "24bit").
ColorDepth DetectColorDepth();

// The standard colours of the 16 attribute values.
const std::array<Rgb, 16>& StandardPalette();
// The attribute colour (0..15) whose standard colour is nearest to rgb.
int NearestStandardColor(Rgb rgb);

class ScreenRenderer {
public:
    explicit ScreenRenderer(ColorDepth depth);

    // The bytes that make the terminal show image; empty when it already
    // does.
    std::string render(const ScreenImage& image);

    // Forget what the terminal shows: the next render redraws everything.
    // The terminal is taken to be cleared, with the pen and cursor
    // visibility unknown.
    void invalidate();

private:
    struct Pen {
        uint32_t foreground = 0;   // 0xRRGGBB, or a standard colour index
        uint32_t background = 0;
        bool blink = false;
        bool operator==(const Pen&) const = default;
    };
    struct ShownCell {
        uint8_t glyph = ' ';
        Pen pen;
        bool known = false;
    };

    void moveTo(std::string& out, int column, int row);
    void selectPen(std::string& out, const Pen& pen);
    void appendColor(std::string& out, uint32_t color, bool foreground) const;
    void placeCursor(std::string& out, const ScreenImage& image);

    ColorDepth depth_;
    std::array<ShownCell, TerminalColumns * TerminalRows> shown_{};
    std::array<std::string, 256> glyphText_;
    Pen pen_;
    bool penKnown_ = false;
    int column_ = 0;   // where the terminal's cursor is, 1-based; 0 = unknown
    int row_ = 0;
    int cursorShown_ = -1;   // -1 unknown, 0 hidden, 1 shown
};

} // namespace host
