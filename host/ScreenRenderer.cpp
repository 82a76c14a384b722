/*
 * Compares each new screen image with a shadow of the terminal and returns the escape sequences
 * and UTF-8 text that close the gap. render resolves the palette once, then walks the cells row by
 * row; for a cell that differs, moveTo and selectPen bring cursor and pen into place before the
 * glyph goes out, and placeCursor finishes. The shadow is updated as bytes are produced, so the
 * output must reach the terminal complete and in order, or invalidate must be called.
 */
#include "host/ScreenRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "host/Cp437.h"

namespace host {
namespace {

constexpr int CellCount = TerminalColumns * TerminalRows;

// ANSI colour numbers run red-green-blue; PC attribute colours blue-green-red.
constexpr uint8_t AnsiOfAttributeColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint32_t Pack(Rgb rgb) { return (uint32_t{rgb.red} << 16) | (uint32_t{rgb.green} << 8) | rgb.blue; }

// Glyphs that show nothing of their foreground colour.
bool IsBlank(uint8_t glyph) { return glyph == ' ' || glyph == 0xFF; }

void AppendNumber(std::string& out, unsigned value) { out += std::to_string(value); }

} // namespace

ColorDepth DetectColorDepth()
{
    const char* colorTerm = std::getenv("COLORTERM");
    if (!colorTerm)
        return ColorDepth::Sixteen;
    std::string_view value(colorTerm);
    // The match is exact and case-sensitive; any other value falls back to 16 colours.
    return value == "truecolor" || value == "24bit" ? ColorDepth::Truecolor : ColorDepth::Sixteen;
}

const std::array<Rgb, 16>& StandardPalette()
{
    static const std::array<Rgb, 16> palette = {{
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    }};
    return palette;
}

int NearestStandardColor(Rgb rgb)
{
    int best = 0;
    long bestDistance = -1;
    for (int color = 0; color < 16; ++color) {
        const Rgb& standard = StandardPalette()[static_cast<std::size_t>(color)];
        long dr = long{rgb.red} - standard.red;
        long dg = long{rgb.green} - standard.green;
        long db = long{rgb.blue} - standard.blue;
        long distance = dr * dr + dg * dg + db * db;
        // Squared distance is enough for ranking. A negative bestDistance marks that nothing was
        // compared yet, and the strict comparison lets the lower index win a tie. Grey
        // 0x80,0x80,0x80 is 5292 from colour 7 and 5547 from colour 8, so it becomes 7.
        if (bestDistance < 0 || distance < bestDistance) {
            best = color;
            bestDistance = distance;
        }
    }
    return best;
}

ScreenRenderer::ScreenRenderer(ColorDepth depth) : depth_(depth)
{
    // All 256 glyphs are encoded once here, so render only appends ready strings.
    for (int byte = 0; byte < 256; ++byte)
        glyphText_[static_cast<std::size_t>(byte)] = Utf8Encode(Cp437ToUnicode(static_cast<uint8_t>(byte)));
}

void ScreenRenderer::invalidate()
{
    for (ShownCell& cell : shown_)
        cell.known = false;
    // With the pen unknown, selectPen writes a full reset and both colours. Place 0 and visibility
    // -1 likewise force an absolute move and an explicit show or hide.
    penKnown_ = false;
    column_ = row_ = 0;
    cursorShown_ = -1;
}

std::string ScreenRenderer::render(const ScreenImage& image)
{
    // Colours are resolved before cells are compared. In 16-colour mode a palette change that
    // leaves the nearest standard colour the same therefore redraws nothing.
    std::array<uint32_t, 16> colors;
    for (int color = 0; color < 16; ++color) {
        const Rgb& rgb = image.palette[static_cast<std::size_t>(color)];
        colors[static_cast<std::size_t>(color)] =
            depth_ == ColorDepth::Truecolor ? Pack(rgb) : static_cast<uint32_t>(NearestStandardColor(rgb));
    }

    std::string out;
    for (int index = 0; index < CellCount; ++index) {
        const ScreenCell cell = image.cells[static_cast<std::size_t>(index)];
        const uint8_t glyph = cell.character == 0 ? ' ' : cell.character;
        // Attribute 0x9E gives foreground 14, background 1 and blink. The background index has
        // only three bits, since bit 7 is blink.
        Pen pen{colors[cell.attribute & 0x0F], colors[(cell.attribute >> 4) & 0x07], (cell.attribute & 0x80) != 0};
        ShownCell& shown = shown_[static_cast<std::size_t>(index)];
        const bool blank = IsBlank(glyph);
        // A blank needs only its glyph and background to match, so a changed foreground or blink
        // alone does not redraw it.
        if (shown.known && shown.glyph == glyph && shown.pen.background == pen.background &&
            (blank || (shown.pen.foreground == pen.foreground && shown.pen.blink == pen.blink)))
            continue;
        if (blank && penKnown_) {
            // Foreground and blink do not show on a blank: keep the pen's.
            pen.foreground = pen_.foreground;
            pen.blink = pen_.blink;
        }
        // Cells are numbered row by row from 0 while the terminal counts from 1: index 85 is
        // column 6, row 2.
        moveTo(out, index % TerminalColumns + 1, index / TerminalColumns + 1);
        selectPen(out, pen);
        out += glyphText_[glyph];
        shown = ShownCell{glyph, pen, true};
        // After the last column the terminal may hold a pending wrap.
        column_ = column_ < TerminalColumns ? column_ + 1 : 0;
    }
    placeCursor(out, image);
    return out;
}

void ScreenRenderer::moveTo(std::string& out, int column, int row)
{
    if (column_ == column && row_ == row)
        return;
    // A relative move needs a known column on the same row, and only goes right. From column 5 to
    // 8 it writes a count of 3; for a single step the count is left out, as it defaults to 1.
    if (column_ != 0 && row_ == row && column > column_) {
        out += "\x1b[";
        if (column - column_ > 1)
            AppendNumber(out, static_cast<unsigned>(column - column_));
        out += 'C';
    } else {
        out += "\x1b[";
        AppendNumber(out, static_cast<unsigned>(row));
        out += ';';
        AppendNumber(out, static_cast<unsigned>(column));
        out += 'H';
    }
    column_ = column;
    row_ = row;
}

void ScreenRenderer::appendColor(std::string& out, uint32_t color, bool foreground) const
{
    if (depth_ == ColorDepth::Truecolor) {
        out += foreground ? "38;2;" : "48;2;";
        AppendNumber(out, (color >> 16) & 0xFF);
        out += ';';
        AppendNumber(out, (color >> 8) & 0xFF);
        out += ';';
        AppendNumber(out, color & 0xFF);
        return;
    }
    // The low three bits pick the hue and 8 and above selects the bright range. Colour 12 as
    // foreground has hue 4, which is ANSI 1, and gives 91; as background it gives 101.
    const unsigned ansi = AnsiOfAttributeColor[color & 7];
    const bool bright = color >= 8;
    const unsigned base = foreground ? (bright ? 90 : 30) : (bright ? 100 : 40);
    AppendNumber(out, base + ansi);
}

void ScreenRenderer::selectPen(std::string& out, const Pen& pen)
{
    if (penKnown_ && pen == pen_)
        return;
    out += "\x1b[";
    // The leading 0 resets whatever attributes the terminal had, so that the differences sent
    // later start from a known state.
    if (!penKnown_) {
        out += pen.blink ? "0;5;" : "0;";
        appendColor(out, pen.foreground, true);
        out += ';';
        appendColor(out, pen.background, false);
    } else {
        bool first = true;
        // Puts semicolons only between the parts written. At least one part follows, because equal
        // pens returned above; an empty list would reset all attributes.
        auto separate = [&] {
            if (!first)
                out += ';';
            first = false;
        };
        if (pen.blink != pen_.blink) {
            separate();
            out += pen.blink ? "5" : "25";
        }
        if (pen.foreground != pen_.foreground) {
            separate();
            appendColor(out, pen.foreground, true);
        }
        if (pen.background != pen_.background) {
            separate();
            appendColor(out, pen.background, false);
        }
    }
    out += 'm';
    pen_ = pen;
    penKnown_ = true;
}

void ScreenRenderer::placeCursor(std::string& out, const ScreenImage& image)
{
    // A hidden cursor is left where drawing ended, and column_ and row_ still track it for the
    // next render.
    if (!image.cursorVisible) {
        if (cursorShown_ != 0)
            out += "\x1b[?25l";
        cursorShown_ = 0;
        return;
    }
    // Out-of-range positions are pulled onto the screen. The move comes before the show sequence,
    // so the cursor appears already in its place.
    moveTo(out, std::clamp(image.cursorColumn, 1, TerminalColumns), std::clamp(image.cursorRow, 1, TerminalRows));
    if (cursorShown_ != 1)
        out += "\x1b[?25h";
    cursorShown_ = 1;
}

} // namespace host
