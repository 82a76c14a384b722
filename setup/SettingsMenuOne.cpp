/*
 * Describes the first settings menu as data and hands it to the shared menu runner. An entry holds
 * the label pieces, bar text, help text, a function that gives the stored value as text and one
 * that edits it. Edits go straight into the setup record. The pickers also keep a working value in
 * this unit, loaded by setWorkingValues; a step moves the working value first and then stores the
 * result.
 */
#include "setup/SettingsMenuOne.h"

#include "setup/FieldEditors.h"
#include "setup/SettingsScreen.h"
#include "setup/SetupRecord.h"

namespace kestriva {
namespace {

constexpr uint16_t LastColumn = 80;
constexpr uint16_t LastListRow = 23;

// The pickers' working values. The three text pickers always start from
// their first setting; the others from the stored value. HiDDEN FLAG and
// HANDLE/NAME step a signed value, the others an unsigned one.
struct WorkingValues {
    uint16_t localCalls = 0;
    // Signed, so a stored 65535 becomes -1 and steps to 0, while a stored 40000 counts as negative
    // and steps up by one instead of going back to 0.
    int16_t hiddenFlag = 0;
    int16_t nameKind = 0;
    uint16_t listColor = 0;
    uint16_t nameEffect = 0;
    uint16_t flashDelay = 0;
    uint16_t locationColumn = 0, speedColumn = 0, logonColumn = 0, logoffColumn = 0, timesColumn = 0,
             nameColumn = 0;
    uint16_t firstRow = 0, lastRow = 0;
};
WorkingValues working;

void setWorkingValues()
{
    const ConfigRecord& r = SetupRecord();
    // The reset puts the three text pickers at 0: the record holds their choice as text, so there
    // is no number to load. It also drops positions left from an earlier visit, as working
    // outlives the menu.
    working = WorkingValues{};
    working.hiddenFlag = static_cast<int16_t>(r.HiddenFlag);
    working.listColor = r.ListColor;
    working.flashDelay = r.FlashDelay;
    working.locationColumn = r.LocationColumn;
    working.speedColumn = r.SpeedColumn;
    working.logonColumn = r.LogonColumn;
    working.logoffColumn = r.LogoffColumn;
    working.timesColumn = r.TimesColumn;
    working.nameColumn = r.NameColumn;
    working.firstRow = r.FirstRow;
    working.lastRow = r.LastRow;
}

// A text picker: the working position stepped two-way, its text stored.
template <typename Position>
void stepTextPicker(Position& position, TextField& field, std::string_view first, std::string_view second)
{
    // From the reset 0 the first step gives 1, so the first Enter stores the second text whatever
    // was stored before; the next gives 2, which goes back to 0 and the first text. Position
    // selects the signed or the unsigned StepTwoWay.
    position = StepTwoWay(position);
    field.assign(position == 0 ? first : second);
}

// Both texts are 11 characters, so either covers the other. A flag other than 0 or 1 gives an
// empty string.
std::string hiddenFlagShown()
{
    switch (SetupRecord().HiddenFlag) {
    case 0:
        return "HiDDEN     ";
    case 1:
        return "NOT HiDDEN ";
    default:
        return {};
    }
}

std::string listColorShown()
{
    // Padded to the length of MAGENTA, so a shorter name covers a longer one.
    static constexpr std::string_view names[] = {"BLUE   ", "GREEN  ", "CYAN   ", "RED    ",
                                                 "MAGENTA", "YELLOW ", "WHITE  "};
    uint16_t color = SetupRecord().ListColor;
    // Guards the index below: 3 is names[2], CYAN, while 0 or 8 has no name and gives an empty
    // string.
    if (color < 1 || color > 7)
        return {};
    return std::string(names[color - 1]);
}

SettingsMenuDefinition menuOne()
{
    SettingsMenuDefinition menu;
    menu.titleEnd = " SETUP1";
    // Passed as a function and not called here, so building the definition leaves the working
    // values alone.
    menu.setWorkingValues = setWorkingValues;
    // The capacity of a text item is 30 plus its editExtra, so 30 + 20 = 50 for both paths. These
    // items need the row because they edit in place; the two-way steps ignore it and draw nothing.
    // COLOR has 7 as its limit to match the names in listColorShown. SPEED wraps at 500, which
    // steps of 20 from 0 reach after 25 steps. Spaces in a picker text, as in "NAME  " to match
    // HANDLE, are stored with it. The last entry has neither value nor editor.
    menu.items = {
        {{" P", "AT", "H ", "2 FiLES "}, " PATH 2 FiLES ",
         " Path where KESTRIVA's Files are located in - don't forget the '\\' at the end.",
         [] { return TextValue(SetupRecord().FilesPath, 10); },
         [](uint8_t row) { EditTextItem(row, SetupRecord().FilesPath, FilesPathItem); }},
        {{" P", "AT", "H ", "2 ANSi  "}, " PATH 2 ANSi  ",
         " Path where your ANSi is located in - don't forget the extension .ANS       ",
         [] { return TextValue(SetupRecord().ScreenFile, 12); },
         [](uint8_t row) { EditTextItem(row, SetupRecord().ScreenFile, ScreenFileItem); }},
        {{" L", "OC", "AL", " CALLS  "}, " LOCAL CALLS  ", " Should KESTRIVA display Local Calls ?  ",
         [] { return TextValue(SetupRecord().LocalCalls); },
         [](uint8_t) { stepTextPicker(working.localCalls, SetupRecord().LocalCalls, "SHOW THEM", "HiDE THEM"); }},
        {{" H", "iD", "DE", "N FLAG   "}, " HiDDEN FLAG  ", " Should KESTRIVA use the Hidden Flag ?        ",
         hiddenFlagShown,
         [](uint8_t) {
             working.hiddenFlag = StepTwoWay(working.hiddenFlag);
             SetupRecord().HiddenFlag = static_cast<uint16_t>(working.hiddenFlag);
         }},
        {{" H", "AN", "DL", "E/NAME  "}, " HANDLE/NAME  ", " Should KESTRIVA display Handles or Names ?       ",
         [] { return TextValue(SetupRecord().NameKind); },
         [](uint8_t) { stepTextPicker(working.nameKind, SetupRecord().NameKind, "HANDLE", "NAME  "); }},
        {{" C", "OL", "OR", "        "}, " COLOR        ", " Which color should KESTRIVA use ?       ",
         listColorShown,
         NumericPicker(working.listColor, &ConfigRecord::ListColor, 7)},
        {{" E", "FF", "EC", "TS      "}, " EFFECTS      ", " Do you want to use Flashing Effects ?        ",
         [] { return TextValue(SetupRecord().NameEffect); },
         [](uint8_t) { stepTextPicker(working.nameEffect, SetupRecord().NameEffect, "FLASH   ", "NONE    "); }},
        {{" S", "PE", "ED", "        "}, " SPEED        ",
         " If using Effects - at which Speed would you like it (in msec) ?     ",
         NumberShown(&ConfigRecord::FlashDelay, 4),
         DelayPicker(working.flashDelay, &ConfigRecord::FlashDelay, 500)},
        {{" X", "-P", "OS", " LOCATE "}, " X-POS LOCATE ", " Location's X-Position for your own ANSi       ",
         NumberShown(&ConfigRecord::LocationColumn, 3),
         NumericPicker(working.locationColumn, &ConfigRecord::LocationColumn, LastColumn)},
        {{" X", "-P", "OS", " BPS    "}, " X-POS BPS    ", " BPS' X-Position for your own ANSi       ",
         NumberShown(&ConfigRecord::SpeedColumn, 4),
         NumericPicker(working.speedColumn, &ConfigRecord::SpeedColumn, LastColumn)},
        {{" X", "-P", "OS", " LOGON  "}, " X-POS LOGON  ", " Logon's X-Position for your own ANSi       ",
         NumberShown(&ConfigRecord::LogonColumn, 5),
         NumericPicker(working.logonColumn, &ConfigRecord::LogonColumn, LastColumn)},
        {{" X", "-P", "OS", " LOGOFF "}, " X-POS LOGOFF ", " Logoff's X-Position for your own ANSi       ",
         NumberShown(&ConfigRecord::LogoffColumn, 6),
         NumericPicker(working.logoffColumn, &ConfigRecord::LogoffColumn, LastColumn)},
        {{" X", "-P", "OS", " TiMES  "}, " X-POS TiMES  ", " Times' X-Position for your own ANSi       ",
         NumberShown(&ConfigRecord::TimesColumn, 7),
         NumericPicker(working.timesColumn, &ConfigRecord::TimesColumn, LastColumn)},
        {{" X", "-P", "OS", " NAME   "}, " X-POS NAME   ", " Name's or Handle's X-Position for your own ANSi       ",
         NumberShown(&ConfigRecord::NameColumn, 3),
         NumericPicker(working.nameColumn, &ConfigRecord::NameColumn, LastColumn)},
        {{" Y", "-A", "Xi", "S       "}, " Y-AXiS       ", " Y-Position where KESTRIVA starts displaying       ",
         NumberShown(&ConfigRecord::FirstRow, 2),
         NumericPicker(working.firstRow, &ConfigRecord::FirstRow, LastListRow)},
        {{" Y", "-A", "Xi", "S END   "}, " Y-AXiS END   ",
         " Y-Position where KESTRIVA stops displaying and loads the ANSi again  ",
         NumberShown(&ConfigRecord::LastRow, 15),
         NumericPicker(working.lastRow, &ConfigRecord::LastRow, LastListRow)},
        {{" B", "AC", "K ", "2 MAiN  "}, " BACK 2 MAiN  ", " Back to the Main Menu        ", {}, {}},
    };
    return menu;
}

} // namespace

void SettingsMenu1() { RunSettingsMenu(menuOne()); }

} // namespace kestriva
