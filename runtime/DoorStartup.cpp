/*
 * Brings a door session up and takes it down again. DoorProgramInitialize must come first, since
 * it resets the modules and the session record. DoorStart then fills DoorSession from the control
 * file and the drop file, opens the line for a remote caller, and settles graphics level and
 * colours. It links DoorExitHandler before reading either file, so that an end during a later step
 * still passes through the clean-up. PortOpened and SavedVideoMode tell the handler what there is
 * to undo.
 */
#include "runtime/DoorStartup.h"

#include "comm/PortLayer.h"
#include "comm/UartDriver.h"
#include "local/LocalScreenWriter.h"
#include "local/MultitaskerDetection.h"
#include "bbsfiles/Cp437Text.h"
#include "local/VideoHelpers.h"
#include "dos/Console.h"
#include "dos/DosProcess.h"
#include "dos/ProgramRun.h"
#include "machine/Clock.h"
#include "machine/Interrupts.h"
#include "runtime/ControlFile.h"
#include "runtime/DoorChat.h"
#include "runtime/DoorInput.h"
#include "runtime/DoorOutput.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/EnvironmentDetection.h"

uint16_t SavedVideoMode = 3;
bool PortOpened = false;
std::string DriverInfo;

namespace {

constexpr unsigned PortNotReadyPauseMs = 3000;
constexpr uint8_t RipGraphicsLevel = 5;
constexpr uint8_t AnsiGraphicsLevel = 3;

// The handler that was in place before ours; DoorExitHandler puts it back so that the exit chain
// goes on.
dos::ExitProcedure previousExitProcedure = nullptr;

// BIOS video function 0Fh returns the current mode in AL.
uint8_t currentVideoMode()
{
    pc::Registers regs;
    regs.setAh(0x0F);
    pc::Intr(0x10, regs);
    return regs.al();
}

void setVideoMode(uint8_t mode)
{
    pc::Registers regs;
    regs.setAh(0x00);
    regs.setAl(mode);
    pc::Intr(0x10, regs);
}

// Keeps row 25 out of reach of scrolling and ordinary output; the status line is drawn there.
void narrowLocalWindow() { dos::console::Window(1, 1, 80, 24); }

void openLineToCaller()
{
    // FOSSIL wins if both flags are set, and the internal driver is used when neither is.
    if (DoorSession.UseFossil)
        PortSelectFossil(DriverInfo);
    else if (DoorSession.UseDigiBoard)
        PortSelectDigiBoard(DriverInfo);
    else
        PortSelectInternal();
    PortOpen(DoorSession.ComPort);
    // A locked speed replaces the connect speed: a 14400 call on a port locked at 38400 opens it
    // at 38400.
    PortSetSpeed(DoorSession.LockedBaud != 0 ? DoorSession.LockedBaud : DoorSession.BaudRate);
    PortOpened = true;
}

// Speaks only to the sysop's console, because there is no working line to the caller. The pause
// leaves the message readable before the program ends.
[[noreturn]] void endPortNotReady()
{
    dos::console::WriteLn();
    if (DoorSession.UseFossil) {
        dos::console::WriteLn("Fossil was not initialized properly! You should change to INTERNAL");
        dos::console::WriteLn("communications routines.");
        pc::AddExitReport("Fossil was not initialized properly! You should change to INTERNAL communications routines.");
    } else if (DoorSession.UseDigiBoard) {
        dos::console::WriteLn("DigiDriver was not initialized properly!");
        pc::AddExitReport("DigiDriver was not initialized properly!");
    } else {
        pc::AddExitReport("The serial port could not be opened.");
    }
    dos::console::Delay(PortNotReadyPauseMs);
    dos::Halt(0);
}

// Has to run before the control file is read, or it would wipe the driver choice made there.
void resetRuntimeState()
{
    DriverInfo.clear();
    DoorSession.UseDigiBoard = false;
    DoorSession.UseFossil = false;
    LocalAnsiWriter = false;
    HelpShown = false;
    ChatActive = false;
}

void presetSession()
{
    DoorSession.NodeNumber = 1;
    DoorSession.StatusForeground = 7;
    DoorSession.StatusBackground = 1;
    DoorSession.LocalRip = false;
    DoorSession.ComPort = 0;
    PortOpened = false;
}

void readStartTime()
{
    pc::TimeOfDay now = pc::GetTime();
    StartTime = ClockTime{now.hour, now.minute, now.second};
}

void settleCallerNames()
{
    StoreSessionText(DoorSession.UserFirstName, bbsfiles::UpperCaseText(DoorSession.UserFirstName));
    StoreSessionText(DoorSession.UserLastName, bbsfiles::UpperCaseText(DoorSession.UserLastName));
}

// Once the drop file has said where the caller is. A session at the local
// keyboard cannot go on without one; a maintenance session reads no keys.
void takeLocalScreen()
{
    // A maintenance session counts as watched even when it is local, so no keyboard is demanded of
    // it.
    bool atTheKeyboard = DoorSession.LocalMode && DoorSession.ForcedMode != ForcedSessionMode::Maintenance;
    dos::OpenLocalScreen(atTheKeyboard ? dos::LocalSession::AtTheKeyboard : dos::LocalSession::Watched);
    if (atTheKeyboard)
        dos::console::RequireKeyboard();
}

} // namespace

void DoorStart(std::string_view controlFile)
{
    LocalAnsiReset();
    SavedVideoMode = currentVideoMode();
    resetRuntimeState();
    dos::console::ClrScr();
    narrowLocalWindow();
    presetSession();
    previousExitProcedure = dos::GetExitProc();
    dos::SetExitProc(DoorExitHandler);
    StatusRedraw = true;
    // Loads the port layer's present addresses as a starting point for the control file. They are
    // handed back after the drop file, before the line is opened.
    PortGetAddresses(DoorSession.PortBase, DoorSession.PortIrq);

    ReadControlFile(controlFile);
    dos::console::ClrScr();
    narrowLocalWindow();
    LocalTextColor(7);
    LocalTextBackground(0);
    DefaultForeground = 7;
    DefaultBackground = 0;
    // The clock starts before the drop file is read, so the rest of the start-up counts against
    // the caller's time.
    readStartTime();

    LoadDropFile();
    takeLocalScreen();
    PortSetAddresses(DoorSession.PortBase, DoorSession.PortIrq);
    if (!DoorSession.LocalMode) {
        openLineToCaller();
        if (!PortReady)
            endPortNotReady();
    }

    if (DoorSession.LocalRip && DoorSession.LocalMode)
        DoorSession.GraphicsLevel = RipGraphicsLevel;
    // DetectRip is not called when the level already stands at RIP.
    if (DoorSession.GraphicsLevel != RipGraphicsLevel && DetectRip())
        DoorSession.GraphicsLevel = RipGraphicsLevel;
    // Assigned directly, which sends nothing. The setters below compare with these values: for
    // status colours 7 on 1 the foreground is already 7, so only the background is sent.
    CurrentForeground = DefaultForeground;
    CurrentBackground = DefaultBackground;
    if (DoorSession.GraphicsLevel == AnsiGraphicsLevel) {
        DoorSetColor(DoorSession.StatusForeground);
        DoorSetBackground(DoorSession.StatusBackground);
    }
    TimeAdjust = 0;
    // Runs after the drop file whichever reader filled the names, so both end up in upper case and
    // within the length limit.
    settleCallerNames();
    if (!DoorSession.KeepNetworkKind && MultitaskerKind == Dos5Multitasker)
        MultitaskerKind = Dos5PlusMultitasker;
    ShowEnvironment(DriverInfo);
    // The idle count starts here, so the time spent starting up is not held against the caller.
    DoorNoteActivity();
}

void DoorExitHandler()
{
    if (!DoorSession.LocalMode) {
        // The program can end before the line was opened, as when a drop file fails to load; there
        // is nothing to flush then.
        if (PortOpened)
            PortFlush();
        if (!DoorSession.ExtendedFossil)
            PortClose(DoorSession.ComPort);
        PortOpened = false;
    }
    // Setting a mode clears the screen, so it is done only if the mode has changed and the last
    // messages otherwise stay visible.
    if (currentVideoMode() != SavedVideoMode)
        setVideoMode(static_cast<uint8_t>(SavedVideoMode));
    // The program may end while the status row is being drawn, with the cursor hidden.
    CursorNormal();
    dos::SetExitProc(previousExitProcedure);
}

void DoorProgramInitialize()
{
    UartInitialize();
    PortLayerReset();
    // Assigns into the existing record, so the port layer's pointer to its ExtendedFossil field
    // stays valid.
    DoorSession = DoorSessionRecord{};
    DoorOutputReset();
    DoorInputReset();
    SysopChat = DoorChat;
    DetectMultitasker();
}
