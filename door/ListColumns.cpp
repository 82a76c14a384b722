/*
 * Draws list text one character at a time, choosing each colour from the character's position and
 * the configured list colour.
 */
#include "door/ListColumns.h"

#include "runtime/DoorOutput.h"

kestriva::ConfigRecord DoorConfig;

uint8_t ColumnTextColor(std::size_t position, uint16_t listColor)
{
    if (position == 1)
        return 15;
    // Adding 8 gives the bright form of a dark colour: 3 becomes 11, and 7 becomes 15.
    if (position <= 3)
        return static_cast<uint8_t>((listColor + 8) & 0xFF);
    if (position <= 5)
        return static_cast<uint8_t>(listColor & 0xFF);
    return 8;
}

void DrawColumnText(uint16_t column, uint16_t row, const std::string& text)
{
    DoorGotoXY(static_cast<int16_t>(column), static_cast<int16_t>(row));
    for (std::size_t p = 1; p <= text.size(); ++p) {
        DoorSetColor(ColumnTextColor(p, DoorConfig.ListColor));
        DoorWrite(text.substr(p - 1, 1));
    }
}
