/*
 * Shows the four-item main menu and turns key presses into a settings menu, the credits page or a
 * return to the caller. Each pass of the loop wipes the bar, acts on the key, corrects the item
 * number, then redraws help line, labels and bar. The first screen has to be drawn before the loop
 * starts, since the loop waits for a key before it draws the menu. A chosen item is entered with
 * the palette faded out.
 */
#include "setup/MainMenu.h"

#include <string_view>
#include <vector>

#include "dos/Console.h"
#include "setup/MenuDrawing.h"
#include "setup/Palette.h"
#include "setup/ScreenImages.h"
#include "setup/SettingsMenuOne.h"
#include "setup/SettingsMenuTwo.h"

namespace kestriva {
namespace {

enum MainItem : uint8_t { SettingsOne = 1, SettingsTwo = 2, CoderInfo = 3, BackToDos = 4 };

const MenuDescriptor& mainMenu()
{
    static const MenuDescriptor descriptor{
        color::LightBlue, color::Blue, 31, 14, 4,
        {"   SETTiNGS 1   ", "   SETTiNGS 2   ", "   CODER INFO   ", "   BACK 2 DOS   "}};
    return descriptor;
}

const std::vector<MenuLabel>& mainLabels()
{
    static const std::vector<MenuLabel> labels = {
        {"   S", "ET", "Ti", "NGS 1 "},
        {"   S", "ET", "Ti", "NGS 2 "},
        {"   C", "OD", "ER", " INFO "},
        {"   B", "AC", "K ", "2 DOS "},
    };
    return labels;
}

struct HelpLine {
    std::string_view text;
    std::size_t length;   // with the spaces that cover a longer text
};
// Each length is at least 58, the length of the longest text here, so a new help line covers the
// one before it.
constexpr HelpLine HelpLines[] = {
    {"First Main Settings Menu", 61},
    {"Second Main Settings Menu", 62},
    {"Info about Coding,Ansis,etc and some greetings and credits", 58},
    {"Back to good old DOS-Prompt - fuck WIN 95 User", 58},
};
constexpr std::size_t FirstHelpLengthAtStart = 66;
constexpr int HelpColumn = 2;
constexpr int HelpRow = 23;

constexpr int LogoMarkColumn = 72;
constexpr int LogoMarkRow = 8;
constexpr int RestColumn = 72;
constexpr int RestRow = 13;
constexpr char LogoMarkGlyph = '\xB1';   // ▒

constexpr uint8_t KeyUp = 72, KeyDown = 80, KeyEnter = 13, KeyEsc = 27;

void writeHelp(uint8_t item, std::size_t length)
{
    SetColors(color::LightCyan, color::Black);
    WriteAt(HelpColumn, HelpRow, Padded(HelpLines[item - 1].text, length));
}

void drawLabelsAndBar(uint8_t item)
{
    DrawMenuLabels(mainMenu(), mainLabels());
    HighlightMenuItem(mainMenu(), item, color::Blue);
}

} // namespace

void DrawMainMenuStart()
{
    dos::console::ClrScr();
    ShowScreenImage(MenuScreen);
    SetColors(color::White, color::Black);
    for (uint8_t item = 1; item <= mainMenu().ItemCount; ++item)
        WriteMenuBar(mainMenu(), item);
    drawLabelsAndBar(SettingsOne);
    writeHelp(SettingsOne, FirstHelpLengthAtStart);
    SetColors(color::LightBlue, color::Blue);
    WriteAt(LogoMarkColumn, LogoMarkRow, std::string_view(&LogoMarkGlyph, 1));
    dos::console::GotoXY(LogoMarkColumn, LogoMarkRow);
}

void MainMenu()
{
    uint8_t current = SettingsOne;
    uint8_t key = 0;
    bool backToDos = false;
    do {
        RestCursorAt(RestColumn, RestRow);
        // An arrow key comes as two reads, 0 and then its code, so the 0 takes a pass of its own
        // that only redraws.
        key = dos::console::ReadKey();
        SetColors(color::Black, color::Black);
        // Removes the blue bar by writing it black on black. The labels drawn later are 14
        // characters against the bar's 16, so without this columns 45 and 46 would stay blue.
        WriteMenuBar(mainMenu(), current);

        if (key == KeyUp) {
            --current;
        } else if (key == KeyDown) {
            ++current;
        } else if (key == KeyEnter) {
            DrawMenuLabels(mainMenu(), mainLabels());
            RestCursorAt(RestColumn, RestRow);
            FadeOut();
            switch (current) {
            case SettingsOne:
                SettingsMenu1();
                break;
            case SettingsTwo:
                SettingsMenu2();
                break;
            case CoderInfo:
                ShowInfoScreen();
                break;
            case BackToDos:
                backToDos = true;
                break;
            }
        }
        // Down from item 4 gives 5 and wraps to 1; Up from item 1 gives 0 and so stays on 1. This
        // must come before the help line, which is indexed by current - 1.
        if (current > mainMenu().ItemCount || current < 1)
            current = SettingsOne;

        writeHelp(current, HelpLines[current - 1].length);
        drawLabelsAndBar(current);
    } while (key != KeyEsc && !backToDos);
}

void ShowInfoScreen()
{
    dos::console::ClrScr();
    ShowScreenImage(InfoScreen);
    FadeIn();
    while (!dos::console::KeyPressed()) {
    }
    dos::console::ReadKey();
    FadeOut();
    // The images are swapped while the palette is at level 0, so the change isn't seen.
    dos::console::ClrScr();
    ShowScreenImage(MenuScreen);
    FadeIn();
}

} // namespace kestriva
