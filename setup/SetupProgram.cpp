#include "setup/SetupProgram.h"

#include <string>
#include <string_view>

#include "dos/Console.h"
#include "dos/DosProcess.h"
#include "setup/MainMenu.h"
#include "setup/MenuDrawing.h"
#include "setup/Palette.h"

namespace kestriva {
namespace {

constexpr std::string_view ClosingLines[] = {
    " Thanx for using KESTRIVA ver 1.1 - one of tha cewlest LC's ever coded ! ",
    " Hope you will have phun with TOVRAK's first release.",
    " And don't forget: REMOTE XS ROOLEZ - NOTHiNG ELSE ! ",
};

// The lines stay on the screen as the program ends; they are also the
// program's last words on the sysop's terminal once it is given back.
void sayGoodbye()
{
    SetColors(color::LightGrey, color::Black);
    dos::console::ClrScr();
    for (std::string_view line : ClosingLines) {
        dos::console::WriteLn(line);
        pc::AddExitReport(std::string(line));
    }
}

} // namespace

void SetupMain()
{
    SavePalette();
    FadeOut();
    DrawMainMenuStart();
    FadeIn();
    MainMenu();
    sayGoodbye();
    FadeIn();
}

} // namespace kestriva
