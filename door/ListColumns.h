#pragma once
// The configuration the door runs with, and the columns of the list drawn
// from it: each column's text in a colour by position, so that a name
// fades from white through the list's colours to dark grey.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/ConfigFile.h"

// Read at start; the list, its columns and its effects draw from it.
extern kestriva::ConfigRecord DoorConfig;

// The colour of the character at position (1-based) of a list column.
uint8_t ColumnTextColor(std::size_t position, uint16_t listColor);
void DrawColumnText(uint16_t column, uint16_t row, const std::string& text);
