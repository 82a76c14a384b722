/*
 * Draws menu pieces through the console, whose current colours and cursor are shared state and
 * carry over from one call to the next. Items count from 1 while the label and bar lists count
 * from 0. The writer for raw glyphs goes to video memory instead and then moves the cursor itself.
 */
#include "setup/MenuDrawing.h"

#include "dos/Console.h"
#include "machine/Memory.h"

namespace kestriva {

uint8_t ItemRow(const MenuDescriptor& menu, uint8_t item)
{
    return static_cast<uint8_t>(menu.FirstRow + item - 1);
}

void SetColors(uint8_t foreground, uint8_t background)
{
    dos::console::TextColor(foreground);
    dos::console::TextBackground(background);
}

void WriteAt(int column, int row, std::string_view text)
{
    dos::console::GotoXY(column, row);
    dos::console::Write(text);
}

// Sets only the foreground, so the caller's background stays under the labels, and dark grey is
// left as the current text colour.
void DrawMenuLabels(const MenuDescriptor& menu, const std::vector<MenuLabel>& labels)
{
    const uint8_t pieceColors[4] = {color::White, static_cast<uint8_t>(menu.AccentA),
                                    static_cast<uint8_t>(menu.AccentB), color::DarkGrey};
    for (uint8_t item = 1; item <= labels.size(); ++item) {
        dos::console::GotoXY(menu.Column, ItemRow(menu, item));
        for (int piece = 0; piece < 4; ++piece) {
            dos::console::TextColor(pieceColors[piece]);
            dos::console::Write(labels[item - 1][static_cast<std::size_t>(piece)]);
        }
    }
}

void WriteMenuBar(const MenuDescriptor& menu, uint8_t item)
{
    dos::console::GotoXY(menu.Column, ItemRow(menu, item));
    dos::console::WriteLn(menu.BarTexts[item - 1]);
}

void HighlightMenuItem(const MenuDescriptor& menu, uint8_t item, uint8_t background)
{
    SetColors(color::White, background);
    WriteMenuBar(menu, item);
    SetColors(color::Black, color::Black);
}

void RestCursorAt(int column, int row)
{
    SetColors(color::Black, color::Black);
    WriteAt(column, row, " ");
    // Writing the space moved the cursor on by one column, so it is set back.
    dos::console::GotoXY(column, row);
}

void WriteGlyphs(std::string_view bytes, int lastColumn)
{
    int column = dos::console::CursorScreenColumn();
    int row = dos::console::CursorScreenRow();
    uint8_t* video = pc::MemoryAt(pc::VideoSegment, 0);
    for (char byte : bytes) {
        if (column > lastColumn)
            break;
        // Two bytes a cell, with rows and columns from 1: at 80 columns, row 2, column 3 is at (80
        // + 2) * 2 = 164.
        uint8_t* cell = video + ((row - 1) * pc::ScreenColumns + (column - 1)) * 2;
        cell[0] = static_cast<uint8_t>(byte);
        cell[1] = dos::console::TextAttr();
        ++column;
    }
    dos::console::GotoXY(column, row);
}

// Only ever lengthens: a text already at or over the width comes back whole.
std::string Padded(std::string_view text, std::size_t width)
{
    std::string padded(text);
    if (padded.size() < width)
        padded.append(width - padded.size(), ' ');
    return padded;
}

std::string Spaces(std::size_t count) { return std::string(count, ' '); }

} // namespace kestriva
