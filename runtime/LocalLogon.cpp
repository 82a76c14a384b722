// The two sessions without a drop file: the sysop logging on at the local
// keyboard, and the maintenance session of a BBS event.
#include <optional>
#include <string>

#include "local/TextHelpers.h"
#include "dos/Console.h"
#include "dos/DosProcess.h"
#include "dos/Machine.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

constexpr int16_t LocalSessionMinutes = 120;
constexpr uint8_t LocalGraphicsLevel = 3;

void showLogonBox()
{
    const std::string rule(31, '\xC4');
    pc::console::WriteLn();
    pc::console::WriteLn("\xDA" + rule + "\xBF");
    pc::console::WriteLn("\xB3" + std::string(10, ' ') + "Local Logon" + std::string(10, ' ') + "\xB3");
    pc::console::WriteLn("\xC0" + rule + "\xD9");
    pc::console::WriteLn();
}

// A node above 0 the session can hold (1 to 255); any other leaves it.
void takeNodeNumberFromFirstArgument()
{
    int32_t node = ReadNumber(pc::ParamStr(1));
    if (std::optional<uint8_t> number = bbsfiles::NodeNumber(node); number && *number > 0)
        DoorSession.NodeNumber = *number;
}

void askForNames()
{
    pc::console::WriteLn("Please enter your name below (or leave blank for " + DoorSession.SysopFirstName + " " +
                     DoorSession.SysopLastName + "):");
    pc::console::Write(">");
    std::string line = pc::console::ReadLn(255);
    if (line.empty()) {
        StoreSessionText(DoorSession.UserFirstName, UpperCaseText(DoorSession.SysopFirstName));
        StoreSessionText(DoorSession.UserLastName, UpperCaseText(DoorSession.SysopLastName));
        return;
    }
    std::string first, last;
    SplitName(UpperCaseText(line), first, last);
    StoreSessionText(DoorSession.UserFirstName, first);
    StoreSessionText(DoorSession.UserLastName, last);
    if (DoorSession.UserLastName.empty()) {
        pc::console::WriteLn("Please enter your last name:");
        pc::console::Write(">");
        StoreSessionText(DoorSession.UserLastName, UpperCaseText(pc::console::ReadLn(255)));
    }
}

} // namespace

void LocalLogon()
{
    pc::OpenLocalScreen(pc::LocalSession::AtTheKeyboard);
    takeNodeNumberFromFirstArgument();
    DoorSession.LocalMode = true;
    showLogonBox();
    askForNames();
    DoorSession.GraphicsLevel = LocalGraphicsLevel;
    DoorSession.MinutesLeft = LocalSessionMinutes;
}

void MaintenanceLogon()
{
    pc::OpenLocalScreen(pc::LocalSession::Watched);
    DoorSession.LocalMode = true;
    StoreSessionText(DoorSession.UserFirstName, "SYSTEM");
    StoreSessionText(DoorSession.UserLastName, "MAINTENANCE");
    DoorSession.MinutesLeft = LocalSessionMinutes;
    DoorSession.GraphicsLevel = LocalGraphicsLevel;
}
