#pragma once
// The editors of the settings menus: the one-line text editor, the pickers
// that step a value once per Enter, and the one-key editor.
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ConfigFile.h"

namespace kestriva {

using CharSet = std::bitset<256>;
CharSet CharRange(uint8_t first, uint8_t last);

// Where EditLine's field starts on the cursor's row, and what is added to
// its length argument to give the field's capacity. Set just before a call.
extern uint8_t EditColumn;
extern int16_t EditExtra;

// Edits text in place on the cursor's row from column EditColumn, with room
// for lengthArgument + EditExtra characters. Enter ends the edit, Esc
// empties the text and ends it.
void EditLine(const CharSet& allowed, uint8_t lengthArgument, std::string& text);

// The cursor hidden and shown through the BIOS cursor shape.
void HideCursor();
void ShowUnderlineCursor();

// The text items of the settings menus: how each field is edited and
// finished.
enum class TextFinish { UpperCase, DefaultWhenEmpty, AsTyped };
struct TextItem {
    int16_t editExtra;
    uint8_t placeholderLength;   // dark grey run of ▒ drawn first
    TextFinish finish;
    std::string_view emptyDefault;
    uint8_t spacesAfter;         // blanked over the field when done
};
constexpr uint8_t ValueColumn = 23;
constexpr uint8_t TextItemLengthArgument = 30;

constexpr TextItem FilesPathItem{20, 51, TextFinish::UpperCase, "", 51};
constexpr TextItem ScreenFileItem{20, 0, TextFinish::UpperCase, "", 51};
constexpr TextItem LocalCallTextItem{-25, 5, TextFinish::DefaultWhenEmpty, "LOCAL", 5};
constexpr TextItem NewCallTextItem{-25, 5, TextFinish::DefaultWhenEmpty, "NEW", 5};
constexpr TextItem PromptTextItem{0, 30, TextFinish::AsTyped, "", 30};
constexpr TextItem ReturnTextItem{0, 30, TextFinish::AsTyped, "", 31};

// Runs one text item on the given row: placeholder, EditLine, finishing,
// blanking; the field is then stored in the record.
void EditTextItem(uint8_t row, TextField& field, const TextItem& item);

// Pickers. Numeric: one up, above top back to bottom. Delay: 20 up, exactly
// the wrap value back to 0. Two-way: one up, 2 or more back to 0 (the
// comparison is signed for signed working values).
uint16_t StepNumeric(uint16_t value, uint16_t bottom, uint16_t top);
uint16_t StepDelay(uint16_t value, uint16_t wrapValue);
uint16_t StepTwoWay(uint16_t value);
int16_t StepTwoWay(int16_t value);

// The one-key editor: the character of the next key read (0 for the first
// half of an extended key) becomes the value.
uint8_t ReadOneKey(uint8_t row);

} // namespace kestriva
