#include "setup/SetupProgram.h"

#include "pc/Console.h"
#include "setup/MainMenu.h"
#include "setup/MenuDrawing.h"
#include "setup/Palette.h"

namespace kestriva {
namespace {

void sayGoodbye()
{
    SetColors(color::LightGrey, color::Black);
    pc::crt::ClrScr();
    pc::crt::WriteLn(" Thanx for using KESTRIVA ver 1.1 - one of tha cewlest LC's ever coded ! ");
    pc::crt::WriteLn(" Hope you will have phun with TOVRAK's first release.");
    pc::crt::WriteLn(" And don't forget: REMOTE XS ROOLEZ - NOTHiNG ELSE ! ");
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
