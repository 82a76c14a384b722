/*
 * Describes the second settings menu, with the texts, colours, places and effects of the call
 * fields, the enter string, the date and the return string, and runs it. Small factories build the
 * functions that show or step a record field, given as a member pointer. Those that show a value
 * read the record when called and not when built, so the text follows an edit. The pickers
 * continue from working, so setWorkingValues must run before the first step, or that step starts
 * from a stale number.
 */
#include "setup/SettingsMenuTwo.h"

#include "setup/FieldEditors.h"
#include "setup/SettingsScreen.h"
#include "setup/SetupRecord.h"

namespace kestriva {
namespace {

constexpr uint16_t LastColumn = 80;
constexpr uint16_t LastScreenRow = 23;
// The highest text colour, the same number as color::White.
constexpr uint16_t LastColor = 15;

// The pickers' working values, all continuing from the stored value.
struct WorkingValues {
    uint16_t promptColor = 0, promptColumn = 0, promptRow = 0, promptEffect = 0, promptDelay = 0;
    uint16_t dateMode = 0, dateColor = 0, dateColumn = 0, dateRow = 0, separatorColor = 0;
    uint16_t returnColumn = 0, returnRow = 0, returnColor = 0;
};
// Must keep static lifetime, because the functions made by twoWayPicker hold references to its
// members.
WorkingValues working;

// Assigns every member, so nothing stays from an earlier visit and no reset is needed; a member
// added to WorkingValues needs a line here too. The two-way settings are stored as numbers, so
// their steps go on from the stored choice.
void setWorkingValues()
{
    const ConfigRecord& r = SetupRecord();
    working.promptColor = r.PromptColor;
    working.promptColumn = r.PromptColumn;
    working.promptRow = r.PromptRow;
    working.promptEffect = r.PromptEffect;
    working.promptDelay = r.PromptDelay;
    working.dateMode = r.DateMode;
    working.dateColor = r.DateColor;
    working.dateColumn = r.DateColumn;
    working.dateRow = r.DateRow;
    working.separatorColor = r.SeparatorColor;
    working.returnColumn = r.ReturnColumn;
    working.returnRow = r.ReturnRow;
    working.returnColor = r.ReturnColor;
}

// Colour names padded to 12, so LIGHTMAGENTA is always covered.
auto colorPaddedTo12(uint16_t ConfigRecord::*field)
{
    return [field]() -> std::string {
        std::string_view name = LongColorName(SetupRecord().*field);
        // RED becomes 3 letters and 9 spaces. A colour without a name gives an empty string, not
        // 12 spaces.
        return name.empty() ? std::string() : Padded(name, 12);
    };
}

// Colour names followed by at least two spaces and at least 13 long.
auto colorPaddedTo13(uint16_t ConfigRecord::*field)
{
    return [field]() -> std::string {
        std::string_view name = LongColorName(SetupRecord().*field);
        // Without this check a colour without a name would come out as 13 spaces.
        if (name.empty())
            return {};
        // RED is 3 + 2 = 5 and is padded to 13; LIGHTMAGENTA is 12 + 2 = 14 and stays at 14, as
        // Padded doesn't cut.
        return Padded(std::string(name) + Spaces(2), 13);
    };
}

// The value is held by reference and must outlive the returned function. Steps go 0, 1, 0, and a
// stored number above 1, such as 5, also lands on 0. The result is written to the working value
// and the record together, which keeps the two equal.
auto twoWayPicker(uint16_t& value, uint16_t ConfigRecord::*field)
{
    return [&value, field](uint8_t) {
        value = StepTwoWay(value);
        SetupRecord().*field = value;
    };
}

// The first text belongs to 0 and the second to 1, the two values twoWayPicker stores; another
// number gives an empty string. The views are captured without copying their characters, so the
// texts must outlive the function, as literals do. Pairs are given equal lengths so that one
// covers the other, like "FLASH" and "NONE ".
auto twoWayShown(uint16_t ConfigRecord::*field, std::string_view first, std::string_view second)
{
    return [field, first, second]() -> std::string {
        switch (SetupRecord().*field) {
        case 0:
            return std::string(first);
        case 1:
            return std::string(second);
        default:
            return {};
        }
    };
}

SettingsMenuDefinition menuTwo()
{
    SettingsMenuDefinition menu;
    menu.titleEnd = " SETUP2";
    menu.setWorkingValues = setWorkingValues;
    // Text capacities are 30 plus editExtra: 30 - 25 = 5 for LOCAL FiELD and NEW CALLS, just
    // enough for the default LOCAL, and 30 + 0 = 30 for the enter and return strings. FLASH SPEED
    // wraps at 800, which steps of 20 from 0 reach after 40 steps. DATE CHAR has no working value:
    // the key read replaces the stored byte, and its value text is one character long even when
    // that byte is 0.
    menu.items = {
        {{" L", "OC", "AL", " FiELD  "}, " LOCAL FiELD  ",
         " Which String should be shown at Local Calls (if enabled) ?     ",
         [] { return TextValue(SetupRecord().LocalCallText, 52); },
         [](uint8_t row) { EditTextItem(row, SetupRecord().LocalCallText, LocalCallTextItem); }},
        {{" N", "EW", " C", "ALLS    "}, " NEW CALLS    ",
         " Which String should be shown if the Caller is a new one ?     ",
         [] { return TextValue(SetupRecord().NewCallText, 49); },
         [](uint8_t row) { EditTextItem(row, SetupRecord().NewCallText, NewCallTextItem); }},
        {{" E", "NT", "ER", " STRiNG "}, " ENTER STRiNG ", " Shown String at the end: e.g. Press Any Key     ",
         [] { return TextValue(SetupRecord().PromptText, 27); },
         [](uint8_t row) { EditTextItem(row, SetupRecord().PromptText, PromptTextItem); }},
        {{" E", "NT", "ER", " COLOR  "}, " ENTER COLOR  ", " Color of your Enter String (see above)    ",
         colorPaddedTo12(&ConfigRecord::PromptColor),
         NumericPicker(working.promptColor, &ConfigRecord::PromptColor, LastColor)},
        {{" X", "-P", "OS", " ENTER  "}, " X-POS ENTER  ", " X-Position of your Enter String - see above again :-)   ",
         NumberShown(&ConfigRecord::PromptColumn, 5),
         NumericPicker(working.promptColumn, &ConfigRecord::PromptColumn, LastColumn)},
        {{" Y", "-P", "OS", " ENTER  "}, " Y-POS ENTER  ",
         " Y-Position of your Enter String - see above...what else ?  ",
         NumberShown(&ConfigRecord::PromptRow, 5),
         NumericPicker(working.promptRow, &ConfigRecord::PromptRow, LastScreenRow)},
        {{" P", "RO", "MP", "T EFFECT"}, " PROMPT EFFECT",
         " Effects for your Enter String - you know what kind of string is meant ? ",
         twoWayShown(&ConfigRecord::PromptEffect, "FLASH", "NONE "),
         twoWayPicker(working.promptEffect, &ConfigRecord::PromptEffect)},
        {{" F", "LA", "SH", " SPEED  "}, " FLASH SPEED  ",
         " The Speed for the Effects for the Enter String (oof!) - if enabled ",
         NumberShown(&ConfigRecord::PromptDelay, 4),
         DelayPicker(working.promptDelay, &ConfigRecord::PromptDelay, 800)},
        {{" S", "HO", "W ", "DATE    "}, " SHOW DATE    ",
         " Should KESTRIVA display the date ? Another big feature ! ",
         twoWayShown(&ConfigRecord::DateMode, "SHOW DATE ", "LET iT BE "),
         twoWayPicker(working.dateMode, &ConfigRecord::DateMode)},
        {{" D", "AT", "E ", "COLOR   "}, " DATE COLOR   ", " Color of date's numbers ",
         colorPaddedTo13(&ConfigRecord::DateColor),
         NumericPicker(working.dateColor, &ConfigRecord::DateColor, LastColor)},
        {{" D", "AT", "E ", "CHAR    "}, " DATE CHAR    ",
         " Which type of character should be displayed between the date ? e.g. : \"-\" ",
         [] { return std::string(1, static_cast<char>(SetupRecord().DateSeparator)); },
         [](uint8_t row) { SetupRecord().DateSeparator = ReadOneKey(row); }},
        {{" X", "-P", "OS", " DATE   "}, " X-POS DATE   ", " X-Position of the date (if enabled) ",
         NumberShown(&ConfigRecord::DateColumn, 6),
         NumericPicker(working.dateColumn, &ConfigRecord::DateColumn, LastColumn)},
        {{" Y", "-P", "OS", " DATE   "}, " Y-POS DATE   ", " Y-Position of the date (if enabled) ",
         NumberShown(&ConfigRecord::DateRow, 6),
         NumericPicker(working.dateRow, &ConfigRecord::DateRow, LastScreenRow)},
        {{" C", "HA", "R ", "COLOR   "}, " CHAR COLOR   ", " Color of 'Between-Char'   ",
         colorPaddedTo13(&ConfigRecord::SeparatorColor),
         NumericPicker(working.separatorColor, &ConfigRecord::SeparatorColor, LastColor)},
        {{" R", "ET", "UR", "N STRiNG"}, " RETURN STRiNG",
         " String (with effect!) displayed when returning to your BBS     ",
         [] { return TextValue(SetupRecord().ReturnText); },
         [](uint8_t row) { EditTextItem(row, SetupRecord().ReturnText, ReturnTextItem); }},
        {{" X", "-P", "OS", " RETURN "}, " X-POS RETURN ", " X-Position of your Return String ",
         NumberShown(&ConfigRecord::ReturnColumn, 7),
         NumericPicker(working.returnColumn, &ConfigRecord::ReturnColumn, LastColumn)},
        {{" Y", "-P", "OS", " RETURN "}, " Y-POS RETURN ", " Y-Position of your Return String ",
         NumberShown(&ConfigRecord::ReturnRow, 7),
         NumericPicker(working.returnRow, &ConfigRecord::ReturnRow, LastScreenRow)},
        {{" R", "ET", "UR", "N COLOR "}, " RETURN COLOR ", " Return String's Color ",
         colorPaddedTo12(&ConfigRecord::ReturnColor),
         NumericPicker(working.returnColor, &ConfigRecord::ReturnColor, LastColor)},
        {{" B", "AC", "K ", "2 MAiN  "}, " BACK 2 MAiN  ", " Back to the Main Menu ", {}, {}},
    };
    return menu;
}

} // namespace

void SettingsMenu2() { RunSettingsMenu(menuTwo()); }

} // namespace kestriva
