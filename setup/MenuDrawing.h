#pragma once
// What the setup's three menus share on screen: the menu descriptor, the
// four-piece item labels, the bar, and small writers at fixed places.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestriva {

namespace color {
constexpr uint8_t Black = 0, Blue = 1, Cyan = 3, Red = 4, LightGrey = 7, DarkGrey = 8,
                  LightBlue = 9, LightCyan = 11, White = 15;
}

// A menu: two accent colours, where its items stand and their bar texts.
// Item k (from 1) is on row FirstRow + k - 1.
struct MenuDescriptor {
    uint16_t AccentA = 0;
    uint16_t AccentB = 0;
    uint8_t Column = 1;
    uint8_t FirstRow = 1;
    uint8_t ItemCount = 0;
    std::vector<std::string> BarTexts;
};

// An item's label, drawn in white, accent A, accent B and dark grey.
using MenuLabel = std::array<std::string_view, 4>;

uint8_t ItemRow(const MenuDescriptor& menu, uint8_t item);

void SetColors(uint8_t foreground, uint8_t background);
void WriteAt(int column, int row, std::string_view text);

// Every item's label at its place.
void DrawMenuLabels(const MenuDescriptor& menu, const std::vector<MenuLabel>& labels);
// The item's bar text at its place in the current colours, then a line end.
void WriteMenuBar(const MenuDescriptor& menu, uint8_t item);
// The bar text in white on the given background, then colours back to black
// on black.
void HighlightMenuItem(const MenuDescriptor& menu, uint8_t item, uint8_t background);
// A black space at the cursor's resting place, the cursor left on it.
void RestCursorAt(int column, int row);

// Writes bytes as glyphs from the cursor on, in the current colours, every
// byte its own glyph (control bytes included); nothing past lastColumn.
// The cursor ends after the last cell written.
void WriteGlyphs(std::string_view bytes, int lastColumn);

std::string Padded(std::string_view text, std::size_t width);
std::string Spaces(std::size_t count);

} // namespace kestriva
