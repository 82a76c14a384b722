#pragma once
// The last-callers door from start to end: the configuration, the session,
// the sysop's ANSI screen and the list of callers drawn over it, page by page.
#include <cstdint>
#include <string>

#include "common/ConfigRecord.h"

extern kestriva::ConfigRecord DoorConfig;

// Working copies taken from the configuration at start.
struct ListSettings {
    uint16_t FlashDelay = 0;
    uint16_t ListColor = 0;
    uint16_t NameColumn = 0;
    uint16_t LocationColumn = 0;
    uint16_t SpeedColumn = 0;
    uint16_t LogonColumn = 0;
    uint16_t LogoffColumn = 0;
    uint16_t TimesColumn = 0;
    uint16_t HiddenFlag = 0;
};
extern ListSettings DoorList;

// The colour of the character at position (1-based) of a list column.
uint8_t ColumnTextColor(std::size_t position, uint16_t listColor);
void DrawColumnText(uint16_t column, uint16_t row, const std::string& text);

void DoorMain();
