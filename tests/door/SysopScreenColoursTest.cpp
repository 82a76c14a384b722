// A whole door run whose sysop's ANSI screen uses every colour sequence:
// each foreground 30-37 plain, bold, blinking and both, each background
// 40-47, and each cell of the local screen takes the PC colour that the
// sequence names.
#include <gtest/gtest.h>

#include <string>

#include "machine/Keyboard.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

using testing_support::CellAttr;
using testing_support::CellChar;

namespace {

struct AnsiColour {
    const char* name;
    uint8_t pcColour;   // the PC's number for it (bright: + 8)
};

// In the order of the sequences' numbers, 30-37 and 40-47.
const AnsiColour AnsiColours[8] = {
    {"black", 0}, {"red", 4}, {"green", 2}, {"yellow", 6}, {"blue", 1}, {"magenta", 5}, {"cyan", 3}, {"white", 7},
};

// Each cell's sequence comes alone after one that set another colour with
// the row's attributes: "ESC[0;1;30m ESC[37m", so that nothing but the
// sequence itself gives the cell its colour.
struct Row {
    const char* attributes;   // with the reset and the kind of colour (3x, 4x) before the number
    int row;
    bool background;
    bool bright, blink;
};

const Row Rows[] = {
    {"0;3", 14, false, false, false},
    {"0;1;3", 15, false, true, false},
    {"0;5;3", 16, false, false, true},
    {"0;1;5;3", 17, false, true, true},
    {"0;4", 18, true, false, false},
};

TEST(SysopScreenColoursTest, EveryForegroundAndBackgroundSequenceOfTheScreenFileTakesItsPcColour)
{
    testing_support::BootTestMachine();
    testing_support::DoorInstallation install;
    install.writeConfig(testing_support::PlainConfig());
    install.writeControlFile("BBSTYPE LOCAL\r\nSTATUS OFF\r\n");
    std::string screen = "\x1b[2J";
    for (const Row& r : Rows) {
        screen += "\x1b[" + std::to_string(r.row) + ";1H";
        std::string kind = r.background ? "4" : "3";
        for (int n = 0; n < 8; ++n)
            screen += "\x1b[" + std::string(r.attributes) + std::to_string(7 - n) + "m\x1b[" + kind +
                      std::to_string(n) + "m" + static_cast<char>('0' + n);
    }
    install.writeScreen(screen + "\x1b[0m\x1a");
    install.writeCallers({});
    install.prepareRun();
    pc::TypeWhenIdle("\rx");
    ASSERT_EQ(testing_support::RunDoorProgram(), 0);

    for (const Row& r : Rows) {
        for (int n = 0; n < 8; ++n) {
            const AnsiColour& colour = AnsiColours[n];
            SCOPED_TRACE("ESC[" + std::string(r.background ? "4" : "3") + std::to_string(n) + "m after ESC[" +
                         r.attributes + std::to_string(7 - n) + "m, " + colour.name);
            int column = 1 + n;
            ASSERT_EQ(CellChar(column, r.row), '0' + n);
            uint8_t wanted = r.background
                                 ? static_cast<uint8_t>(colour.pcColour << 4 | 7)
                                 : static_cast<uint8_t>((r.blink ? 0x80 : 0) | (r.bright ? 8 : 0) | colour.pcColour);
            EXPECT_EQ(int(CellAttr(column, r.row)), int(wanted));
        }
    }
}

} // namespace
