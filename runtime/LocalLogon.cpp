// The two sessions without a drop file: the sysop logging on at the local
// keyboard, and the maintenance session of a BBS event.
#include <optional>
#include <string>

#include "bbsfiles/Cp437Text.h"
#include "dos/Console.h"
#include "dos/DosProcess.h"
#include "dos/ProgramRun.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

constexpr int16_t LocalSessionMinutes = 120;
constexpr uint8_t LocalGraphicsLevel = 3;

void showLogonBox()
{
    // The rule's 31 characters match the text row: 10 spaces, the 11 letters and space of the
    // title, and 10 spaces.
    const std::string rule(31, '\xC4');
    dos::console::WriteLn();
    dos::console::WriteLn("\xDA" + rule + "\xBF");
    dos::console::WriteLn("\xB3" + std::string(10, ' ') + "Local Logon" + std::string(10, ' ') + "\xB3");
    dos::console::WriteLn("\xC0" + rule + "\xD9");
    dos::console::WriteLn();
}

// A node above 0 the session can hold (1 to 255); any other leaves it.
void takeNodeNumberFromFirstArgument()
{
    int32_t node = ReadNumber(dos::ParamStr(1));
    if (std::optional<uint8_t> number = bbsfiles::NodeNumber(node); number && *number > 0)
        DoorSession.NodeNumber = *number;
}

// Fills the caller's names from the keyboard. An empty line takes the sysop's names, and a name
// that splits without a last part leads to one more question.
void askForNames()
{
    dos::console::WriteLn("Please enter your name below (or leave blank for " + DoorSession.SysopFirstName + " " +
                     DoorSession.SysopLastName + "):");
    dos::console::Write(">");
    std::string line = dos::console::ReadLn(255);
    // Only a line without any characters means the sysop; a line of spaces goes on to SplitName.
    if (line.empty()) {
        StoreSessionText(DoorSession.UserFirstName, bbsfiles::UpperCaseText(DoorSession.SysopFirstName));
        StoreSessionText(DoorSession.UserLastName, bbsfiles::UpperCaseText(DoorSession.SysopLastName));
        return;
    }
    std::string first, last;
    SplitName(bbsfiles::UpperCaseText(line), first, last);
    StoreSessionText(DoorSession.UserFirstName, first);
    StoreSessionText(DoorSession.UserLastName, last);
    // Asked once only. An empty answer is accepted and leaves the last name empty.
    if (DoorSession.UserLastName.empty()) {
        dos::console::WriteLn("Please enter your last name:");
        dos::console::Write(">");
        StoreSessionText(DoorSession.UserLastName, bbsfiles::UpperCaseText(dos::console::ReadLn(255)));
    }
}

} // namespace

// Builds a local session directly in DoorSession. Speed is not set here: LoadDropFile has already
// zeroed it, and afterwards it may cut the 120 minutes to MaxMinutes.
void LocalLogon()
{
    // Opened before the box and the prompts are written. AtTheKeyboard fits a session that goes on
    // to read names, while MaintenanceLogon asks nothing and uses Watched.
    dos::OpenLocalScreen(dos::LocalSession::AtTheKeyboard);
    takeNodeNumberFromFirstArgument();
    DoorSession.LocalMode = true;
    showLogonBox();
    askForNames();
    // With level 3, ChooseDisplayFile looks for .ANS first, then .ASC, then the bare name.
    DoorSession.GraphicsLevel = LocalGraphicsLevel;
    DoorSession.MinutesLeft = LocalSessionMinutes;
}

// Needs no input at all: the fixed names stand in for a caller, and the node number stays as the
// session has it.
void MaintenanceLogon()
{
    dos::OpenLocalScreen(dos::LocalSession::Watched);
    DoorSession.LocalMode = true;
    StoreSessionText(DoorSession.UserFirstName, "SYSTEM");
    StoreSessionText(DoorSession.UserLastName, "MAINTENANCE");
    DoorSession.MinutesLeft = LocalSessionMinutes;
    DoorSession.GraphicsLevel = LocalGraphicsLevel;
}
