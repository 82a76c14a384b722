#pragma once
// The settings screen that both settings menus are built on: the frame,
// the items with their labels, values and help texts, and the loop that
// moves the bar and saves each Enter.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ConfigFile.h"
#include "setup/MenuDrawing.h"

namespace kestriva {

struct SettingsItem {
    MenuLabel label;
    std::string_view barText;
    std::string_view helpText;
    // The bytes shown at the value column; empty shows nothing.
    std::function<std::string()> value;
    // Run inside SaveConfig on Enter; empty for the way back to the main menu.
    std::function<void(uint8_t row)> action;
};

struct SettingsMenuDefinition {
    std::string_view titleEnd;   // " SETUP1" or " SETUP2"
    std::vector<SettingsItem> items;
    // Sets the pickers' working values once the record is read.
    std::function<void()> setWorkingValues;
};

// Opens the menu (record read, screen drawn, faded in), runs it until Esc
// or the last item, and leaves with the main menu's screen faded in.
void RunSettingsMenu(const SettingsMenuDefinition& menu);

// Value helpers shared by the two menus.
std::string NumberValue(uint16_t number, std::size_t spacesAfter);
std::string TextValue(const TextField& field, std::size_t spacesAfter = 0);
// A field shown as its number followed by spaces.
std::function<std::string()> NumberShown(uint16_t ConfigRecord::*field, std::size_t spacesAfter);
// A numeric picker from 1 to top over a working value, stored in the field.
std::function<void(uint8_t)> NumericPicker(uint16_t& working, uint16_t ConfigRecord::*field, uint16_t top);
// A delay picker over a working value, stored in the field.
std::function<void(uint8_t)> DelayPicker(uint16_t& working, uint16_t ConfigRecord::*field, uint16_t wrapValue);
// "BLUE" to "WHITE" for 1 to 15; empty outside.
std::string_view LongColorName(uint16_t color);

} // namespace kestriva
