/*
 * Runs a settings menu from its definition: it reads the record, draws the labels, help line and
 * frame, then takes one key at a time, redrawing separators and values before each read. Enter
 * runs the item's action inside SaveConfig, so what the action changes in the shared SetupRecord()
 * reaches the file at once. The picker functions step a working value of the menu's own and copy
 * it into the record, so setWorkingValues has to bring the two in line first.
 */
#include "setup/SettingsScreen.h"

#include "dos/Console.h"
#include "setup/FieldEditors.h"
#include "setup/Palette.h"
#include "setup/ScreenImages.h"
#include "setup/SetupRecord.h"

namespace kestriva {
namespace {

constexpr uint16_t AccentA = color::LightCyan;
constexpr uint16_t AccentB = color::Cyan;
constexpr uint8_t ItemColumn = 3;
constexpr uint8_t FirstItemRow = 3;
constexpr int ValueColumn = 23;
constexpr int SeparatorColumn = ValueColumn - 4;
constexpr int LastValueColumn = 79;   // column 80 holds the frame
constexpr int HelpRow = 24;
constexpr int RestColumn = 72;
constexpr int RestRow = 8;
constexpr int FrameBottomRow = 23;

constexpr uint8_t KeyUp = 72, KeyDown = 80, KeyEnter = 13, KeyEsc = 27;

namespace box {
constexpr char TopLeft = '\xDA', TopRight = '\xBF', BottomLeft = '\xC0', BottomRight = '\xD9';
constexpr char Horizontal = '\xC4', Vertical = '\xB3';
} // namespace box

std::string lines(std::size_t count) { return std::string(count, box::Horizontal); }

void writeIn(uint8_t foreground, std::string_view text)
{
    SetColors(foreground, color::Black);
    dos::console::Write(text);
}

uint8_t sideColor(int row)
{
    if (row >= 5 && row <= 16)
        return color::White;
    return color::LightGrey;
}

// The top row must fill columns 1 to 80 exactly: 10 + 2 + 5 + 7 + 1 + 8 + 47 = 80. So titleEnd has
// to be seven characters, as " SETUP1" is; another length would shift the right corner.
void drawFrame(std::string_view titleEnd)
{
    dos::console::GotoXY(1, 1);
    writeIn(color::White, std::string(1, box::TopLeft) + lines(7) + ">K");
    writeIn(static_cast<uint8_t>(AccentA), "ES");
    writeIn(static_cast<uint8_t>(AccentB), "TRIVA");
    writeIn(color::DarkGrey, titleEnd);
    writeIn(color::White, "<");
    writeIn(color::LightGrey, lines(8));
    writeIn(color::DarkGrey, lines(46) + box::TopRight);

    dos::console::GotoXY(1, 2);
    writeIn(color::LightGrey, std::string(1, box::Vertical) + Spaces(78) + box::Vertical);
    // Only the two side characters are written, because the labels already stand on these rows
    // when RunSettingsMenu draws the frame.
    for (int row = 3; row < FrameBottomRow; ++row) {
        SetColors(sideColor(row), color::Black);
        WriteAt(1, row, std::string(1, box::Vertical));
        WriteAt(80, row, std::string(1, box::Vertical));
    }

    dos::console::GotoXY(1, FrameBottomRow);
    writeIn(color::White, std::string(1, box::BottomLeft) + lines(15));
    writeIn(color::LightGrey, lines(18));
    writeIn(color::DarkGrey, lines(45) + box::BottomRight);
}

MenuDescriptor descriptorOf(const SettingsMenuDefinition& menu)
{
    MenuDescriptor descriptor;
    descriptor.AccentA = AccentA;
    descriptor.AccentB = AccentB;
    descriptor.Column = ItemColumn;
    descriptor.FirstRow = FirstItemRow;
    descriptor.ItemCount = static_cast<uint8_t>(menu.items.size());
    for (const SettingsItem& item : menu.items)
        descriptor.BarTexts.emplace_back(item.barText);
    return descriptor;
}

std::vector<MenuLabel> labelsOf(const SettingsMenuDefinition& menu)
{
    std::vector<MenuLabel> labels;
    for (const SettingsItem& item : menu.items)
        labels.push_back(item.label);
    return labels;
}

void drawSeparators(const MenuDescriptor& descriptor)
{
    SetColors(color::LightGrey, color::Black);
    // Stops before the last item, the way back, which gets no colon: with five items, 1 to 4 have
    // one.
    for (uint8_t item = 1; item < descriptor.ItemCount; ++item)
        WriteAt(SeparatorColumn, ItemRow(descriptor, item), ":");
}

void drawValues(const SettingsMenuDefinition& menu, const MenuDescriptor& descriptor)
{
    SetColors(color::LightCyan, color::Black);
    for (uint8_t item = 1; item <= descriptor.ItemCount; ++item) {
        const SettingsItem& entry = menu.items[item - 1];
        if (!entry.value)
            continue;
        dos::console::GotoXY(ValueColumn, ItemRow(descriptor, item));
        WriteGlyphs(entry.value(), LastValueColumn);
    }
}

void writeHelp(std::string_view text)
{
    SetColors(color::LightCyan, color::Black);
    // Blanks the whole row first, or a shorter text would leave the tail of the one before it.
    WriteAt(1, HelpRow, Spaces(80));
    WriteAt(1, HelpRow, text);
}

} // namespace

void RunSettingsMenu(const SettingsMenuDefinition& menu)
{
    const MenuDescriptor descriptor = descriptorOf(menu);
    const std::vector<MenuLabel> labels = labelsOf(menu);

    LoadSetupRecord();
    dos::console::ClrScr();
    DrawMenuLabels(descriptor, labels);
    HighlightMenuItem(descriptor, 1, color::Red);
    SetColors(color::LightCyan, color::Black);
    // Needs at least one item, as front() on an empty vector is undefined.
    WriteAt(1, HelpRow, menu.items.front().helpText);
    // Must come after LoadSetupRecord, so that the pickers start from the values in the file.
    if (menu.setWorkingValues)
        menu.setWorkingValues();
    drawFrame(menu.titleEnd);
    FadeIn();

    uint8_t current = 1;
    uint8_t key = 0;
    bool backToMain = false;
    do {
        drawSeparators(descriptor);
        drawValues(menu, descriptor);
        RestCursorAt(RestColumn, RestRow);
        key = dos::console::ReadKey();
        // Black on black wipes the bar at its old place before current changes; labels and bar are
        // drawn again below.
        SetColors(color::Black, color::Black);
        WriteMenuBar(descriptor, current);

        if (key == KeyUp) {
            --current;
        } else if (key == KeyDown) {
            ++current;
        } else if (key == KeyEnter) {
            const SettingsItem& item = menu.items[current - 1];
            uint8_t row = ItemRow(descriptor, current);
            // SaveConfig reads the record afresh before the action and writes it back after, so an
            // action must edit SetupRecord() itself. The item without an action makes the same
            // round trip and ends the loop through backToMain.
            SaveConfig([&] {
                if (item.action)
                    item.action(row);
                else
                    backToMain = true;
            });
        }
        // Up from item 1 gives 0 and is put back to 1; Down from the last of five gives 6 and
        // wraps to 1. This has to happen before current is used as an index below.
        if (current > descriptor.ItemCount || current < 1)
            current = 1;

        writeHelp(menu.items[current - 1].helpText);
        DrawMenuLabels(descriptor, labels);
        HighlightMenuItem(descriptor, current, color::Red);
    } while (key != KeyEsc && !backToMain);

    RestCursorAt(RestColumn, RestRow);
    FadeOut();
    dos::console::ClrScr();
    ShowScreenImage(MenuScreen);
    FadeIn();
}

// The spaces wipe what a longer number left behind: after 100, the value 5 needs two of them.
std::string NumberValue(uint16_t number, std::size_t spacesAfter)
{
    return std::to_string(number) + Spaces(spacesAfter);
}

std::string TextValue(const TextField& field, std::size_t spacesAfter)
{
    return field.value() + Spaces(spacesAfter);
}

std::function<std::string()> NumberShown(uint16_t ConfigRecord::*field, std::size_t spacesAfter)
{
    // The record is read at each call, not when the function is made, so a redraw shows the latest
    // value.
    return [field, spacesAfter] { return NumberValue(SetupRecord().*field, spacesAfter); };
}

std::function<void(uint8_t)> NumericPicker(uint16_t& working, uint16_t ConfigRecord::*field, uint16_t top)
{
    // working is held by reference, so it must outlive the returned function.
    return [&working, field, top](uint8_t) {
        working = StepNumeric(working, 1, top);
        SetupRecord().*field = working;
    };
}

std::function<void(uint8_t)> DelayPicker(uint16_t& working, uint16_t ConfigRecord::*field, uint16_t wrapValue)
{
    return [&working, field, wrapValue](uint8_t) {
        working = StepDelay(working, wrapValue);
        SetupRecord().*field = working;
    };
}

std::string_view LongColorName(uint16_t color)
{
    static constexpr std::string_view names[] = {"BLUE",      "GREEN",     "CYAN",       "RED",
                                                 "MAGENTA",   "BROWN",     "LIGHTGRAY",  "DARKGRAY",
                                                 "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED",
                                                 "LIGHTMAGENTA", "YELLOW", "WHITE"};
    // 1 gives names[0], BLUE, and 15 gives names[14], WHITE; without the check 0 would index
    // before the table.
    if (color < 1 || color > 15)
        return {};
    return names[color - 1];
}

} // namespace kestriva
