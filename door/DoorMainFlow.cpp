/*
 * Runs a whole door session from start to exit: it loads the configuration, starts the session,
 * has the call recorded, then pages through the last-callers records. DoorMain fixes the order,
 * because the configuration supplies the path of the control file, and the control file may in
 * turn name the list file. The page position lives in flow.row, which startPage sets,
 * drawCallerRow advances and the main loop compares with LastRow. The session ends in finishList,
 * which halts the process.
 */
#include "door/DoorMainFlow.h"

#include "door/CallRecording.h"
#include "door/DisplayEffects.h"
#include "door/LastCallersFile.h"
#include "dos/Console.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/DosProcess.h"
#include "runtime/DoorInput.h"
#include "runtime/DoorOutput.h"
#include "runtime/DoorSession.h"
#include "runtime/DoorStartup.h"
#include "runtime/FileDisplay.h"

namespace {

constexpr unsigned MissingRaPauseMs = 3000;
constexpr std::size_t NewCallTextShown = 5;

// The row kept here is the last one filled, not the next free one.
struct ListState {
    std::string remoteAccessDirectory;
    std::string doorDirectory;
    uint16_t row = 0;
};

ListState flow;

void warnAboutMissingRa()
{
    dos::console::TextColor(4);
    dos::console::WriteLn("ERROR 1 has occured: CANNOT FIND ENVIRONMENT STRING ");
    dos::console::WriteLn(" Please make sure, PATH to RA is set correctly in   ");
    dos::console::WriteLn("AUTOEXEC.BAT: e.g. SET RA = C:\\RA");
    dos::console::Delay(MissingRaPauseMs);
}

// Said to the sysop, after the I/O error report, when LASTCALL.BBS is not
// where RA (or LASTCALL) points: what was looked for, where, and how to
// point RA there.
std::vector<std::string> lastCallersHelp(const std::string& callersFile)
{
    if (!DoorSession.LastCallersFile.empty())
        return {"The last-callers file was not found where LASTCALL in the control file names it: " +
                dos::HostPath(callersFile) + "."};
    const std::string& ra = flow.remoteAccessDirectory;
    std::string setting = ra.empty() ? std::string("RA is not set") : "RA is " + ra;
    return {"The last-callers file LASTCALL.BBS was not found: " + setting + ", so it was looked for as " +
                dos::HostPath(callersFile) + ".",
            "Set RA to the RemoteAccess directory that holds LASTCALL.BBS, in the door's environment",
            "(RA=/srv/bbs/ra kestriva ... in the BBS's door entry; SET RA=C:\\RA under DOS)."};
}

// Drawing advances the row before using it, so FirstRow 6 is stored as 5 and the first caller
// lands on 6.
void startPage() { flow.row = static_cast<uint16_t>(DoorConfig.FirstRow - 1); }

void drawScreen() { DoorShowFile(DoorConfig.ScreenFile.value()); }

// A caller passes with attribute 0 or the configured flag. The option texts must match exactly,
// mixed case included, and a text that matches neither lists nobody.
bool isListed(const LastCallRecord& caller)
{
    bool visible = caller.Attribute == 0 || caller.Attribute == DoorConfig.HiddenFlag;
    std::string localCalls = DoorConfig.LocalCalls.value();
    if (localCalls == "SHOW THEM")
        return visible;
    if (localCalls == "HiDE THEM")
        return caller.ConnectSpeed > 0 && visible;
    return false;
}

// NAME is padded to the six characters of HANDLE for the comparison; any other kind leaves the
// name column undrawn.
void drawNameColumn(const LastCallRecord& caller, uint16_t row)
{
    std::string nameKind = DoorConfig.NameKind.value();
    std::string text;
    if (nameKind == "HANDLE")
        text = caller.Handle;
    else if (nameKind == "NAME  ")
        text = caller.UserName;
    else
        return;
    text = HarmlessCallerText(text);
    // The flash leaves the name light grey, so the normal column text is drawn over it afterwards.
    if (DoorConfig.NameEffect.value() == "FLASH   ")
        FlashName(DoorConfig.NameColumn, row, text);
    DrawColumnText(DoorConfig.NameColumn, row, text);
}

void drawCallerRow(const LastCallRecord& caller)
{
    uint16_t row = ++flow.row;
    drawNameColumn(caller, row);
    DrawColumnText(DoorConfig.LocationColumn, row, HarmlessCallerText(caller.City));
    DrawColumnText(DoorConfig.SpeedColumn, row,
                   caller.ConnectSpeed == 0 ? DoorConfig.LocalCallText.value() : std::to_string(caller.ConnectSpeed));
    DrawColumnText(DoorConfig.LogonColumn, row, HarmlessCallerText(caller.LogonTime));
    DrawColumnText(DoorConfig.LogoffColumn, row, HarmlessCallerText(caller.LogoffTime));
    // Exactly one call shows the new-caller text, cut to five characters; a count of 0 prints as
    // 0.
    std::string times = std::to_string(caller.TimesCalled);
    if (times == "1")
        DrawColumnText(DoorConfig.TimesColumn, row, DoorConfig.NewCallText.value().substr(0, NewCallTextShown));
    else
        DrawColumnText(DoorConfig.TimesColumn, row, times);
}

// The key that ended the prompt is read here; left waiting, it would dismiss the next page's
// prompt after one round.
void breakPage()
{
    WaitWithPrompt();
    DoorReadKey();
    DoorClearScreen();
    drawScreen();
    startPage();
}

void finishList()
{
    WaitWithPrompt();
    if (DoorConfig.ReturnText.length >= 2)
        ShineText();
    DoorReadKey();
    dos::Halt(0);
}

} // namespace

// An existing directory gains its separator, so C:\DOOR leads to C:\DOOR\KESTRIVA.DAT; anything
// else is used unchanged as a plain prefix.
std::string DoorDirectoryPrefix(const std::string& argument)
{
    if (argument.empty() || dos::EndsWithSeparator(argument) || !dos::DosDirectoryExists(argument))
        return argument;
    return argument + dos::JoiningSeparator(argument);
}

std::string DoorCallersFileName(const std::string& remoteAccessDirectory)
{
    return DoorSession.LastCallersFile.empty() ? LastCallersFileName(remoteAccessDirectory)
                                               : DoorSession.LastCallersFile;
}

void DoorMain()
{
    flow = ListState{};
    flow.remoteAccessDirectory = pc::GetEnv("RA");
    if (flow.remoteAccessDirectory.empty())
        warnAboutMissingRa();
    flow.doorDirectory = DoorDirectoryPrefix(dos::ParamStr(1));
    DoorConfig = kestriva::ReadConfigFile(flow.doorDirectory + kestriva::ConfigFileName);
    DoorStart(DoorConfig.FilesPath.value() + kestriva::ControlFileName);

    LastCallersFile callers;
    std::string callersFile = DoorCallersFileName(flow.remoteAccessDirectory);
    // The recorder runs before the file is opened, so that a call it records is already in the
    // file when the list is read.
    RecordCallIfAsked(callersFile);
    callers.open(callersFile, lastCallersHelp(callersFile));
    DoorSetBackground(0);
    DoorClearScreen();
    drawScreen();
    startPage();

    while (callers.recordsLeft()) {
        std::optional<LastCallRecord> caller = callers.readNext();
        if (!caller)
            break;
        DrawDate();
        if (isListed(*caller))
            drawCallerRow(*caller);
        // A full page pauses only when another record follows; after the last one the prompt in
        // finishList serves instead, so the caller is not asked twice.
        if (flow.row == DoorConfig.LastRow && callers.nextRecordStillThere())
            breakPage();
    }
    finishList();
}
