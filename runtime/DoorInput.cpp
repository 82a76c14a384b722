/*
 * Merges the caller's bytes from the port and the sysop's local keys into one stream, and keeps
 * the session's clocks while it waits. DoorReadKey loops over waitForKey, whose rounds check the
 * carrier, look at both sources, refresh the status line and test the idle limit. DoorKeyPressed
 * may have to take a byte off the line to judge it, and heldCallerKey keeps that byte until the
 * next wait delivers it. The time left comes from StartTime, TimeAdjust and the session's
 * MinutesLeft, so StartTime has to be set after DoorInputReset, which zeroes it.
 */
#include "runtime/DoorInput.h"

#include <string>

#include "comm/PortLayer.h"
#include "bbsfiles/Cp437Text.h"
#include "local/VideoHelpers.h"
#include "machine/Clock.h"
#include "dos/Console.h"
#include "dos/DosProcess.h"
#include "machine/Keyboard.h"
#include "runtime/DoorOutput.h"
#include "runtime/DoorSession.h"
#include "runtime/EnvironmentDetection.h"

ClockTime StartTime;
int16_t TimeAdjust = 0;
bool LastKeyRemote = false;
bool StatusRedraw = true;
bool HelpShown = false;
// The seconds drawn last. 999 lies outside 0 to 59, so setting it makes drawTimeLeft write the
// time on its next call.
uint16_t LastShownSeconds = 999;
bool ChatActive = false;
void (*SysopChat)() = nullptr;

namespace {

uint64_t lastActivityMs = 0;
constexpr uint64_t MsPerMinute = 60000;

constexpr int StatusRow = 25;
constexpr int TimeColumn = 74;
constexpr int StatusRefreshRounds = 1000;
constexpr int TimeSliceRounds = 100;
// Delivered as a key when a chat ends, so that the interrupted DoorReadKey returns to its caller
// instead of waiting on.
constexpr uint8_t ChatEndedKey = 3;
// Bytes the key wait swallows, from either side.
constexpr uint8_t CtrlA = 1;
constexpr uint8_t CtrlN = 14;

// A byte the key test took from the caller's line to look at it, for the key
// wait to deliver; 0 for none.
uint8_t heldCallerKey = 0;

// Bytes from the caller that no key read delivers: NUL (a terminal that
// sends CR NUL for Enter sends one after every line) and the two the key
// read swallows.
bool neverDelivered(uint8_t byte) { return byte == 0 || byte == CtrlA || byte == CtrlN; }

// The caller has sent a key that a key read will deliver; bytes it would
// discard are discarded here, so that they do not count as a key pressed.
bool callerKeyWaiting()
{
    // Stops at the first byte worth delivering and leaves the rest in the port, since there is
    // room to hold only one.
    while (heldCallerKey == 0 && PortCharWaiting()) {
        uint8_t byte = PortReadChar();
        if (!neverDelivered(byte))
            heldCallerKey = byte;
    }
    return heldCallerKey != 0;
}

uint8_t takeHeldCallerKey()
{
    uint8_t key = heldCallerKey;
    heldCallerKey = 0;
    return key;
}

// What the status row borrows from the door's own output: cursor position and local colours.
struct SavedLocalScreen {
    int column, row;
    LocalColorRecord colors;
};

// Opens the full 25 rows for drawing. The position and LocalColors are copied first, because the
// two colour calls below overwrite LocalColors. Each call must be paired with leaveStatusRow,
// unless the program ends in between.
SavedLocalScreen enterStatusRow()
{
    SavedLocalScreen saved{dos::console::WhereX(), dos::console::WhereY(), LocalColors};
    CursorOff();
    dos::console::Window(1, 1, 80, 25);
    LocalTextColor(DoorSession.StatusForeground);
    LocalTextBackground(DoorSession.StatusBackground);
    return saved;
}

// Shrinks the window to 24 rows again, so that ordinary output stays off the status row. The
// colours go back through the Local calls, which also restores LocalColors. The cursor stays
// hidden while the local display is off.
void leaveStatusRow(const SavedLocalScreen& saved)
{
    LocalTextColor(static_cast<uint8_t>(saved.colors.foreground));
    LocalTextBackground(static_cast<uint8_t>(saved.colors.background));
    dos::console::Window(1, 1, 80, 24);
    dos::console::GotoXY(saved.column, saved.row);
    if (!DoorSession.LocalDisplayOff)
        CursorNormal();
}

void clearStatusRow()
{
    dos::console::GotoXY(1, StatusRow);
    dos::console::ClrEol();
}

void drawWholeStatusLine()
{
    clearStatusRow();
    dos::console::Write(DoorSession.UserFirstName + " " + DoorSession.UserLastName);
    std::string banner = std::string(DoorBanner) + " - Node " + std::to_string(DoorSession.NodeNumber);
    // Centres the banner: for node 1 it is 33 characters long, 33 / 2 is 16, and it starts in
    // column 24.
    dos::console::GotoXY(40 - static_cast<int>(banner.size() / 2), StatusRow);
    dos::console::Write(banner);
}

int32_t elapsedMinutesOf(const Elapsed& elapsed) { return elapsed.hours * 60 + elapsed.minutes; }

// Counts whole minutes and ignores the seconds. With 30 minutes left, an adjustment of 5 and 12:40
// elapsed it gives 23, while drawTimeLeft shows 22:20; both reach zero at 35:00 elapsed.
int16_t timeLeftAfter(const Elapsed& elapsed)
{
    return static_cast<int16_t>(DoorSession.MinutesLeft + TimeAdjust - elapsedMinutesOf(elapsed));
}

void endSessionTimeUsedUp()
{
    CursorNormal();
    DoorWriteLine("");
    dos::Halt(0);
}

// INACTIVITY: a caller who sends nothing for that many minutes is told so
// in one line and handed back to the BBS.
void endSessionIfInactive()
{
    const uint16_t limit = DoorSession.InactivityMinutes;
    // A limit of 5 gives 300000 ms. MsPerMinute is 64 bits wide, so the product cannot overflow
    // for a 16-bit limit.
    if (limit == 0 || pc::MonotonicMs() - lastActivityMs < limit * MsPerMinute)
        return;
    std::string notice = "No key for " + std::to_string(limit) + (limit == 1 ? " minute" : " minutes") +
                         ": returning you to the BBS.";
    CursorNormal();
    DoorWriteLine("");
    DoorWriteLine(notice);
    pc::AddExitReport(notice);
    dos::Halt(0);
}

void drawTimeLeft(const Elapsed& elapsed)
{
    int32_t secondsLeft =
        (DoorSession.MinutesLeft + TimeAdjust - elapsedMinutesOf(elapsed)) * 60 - elapsed.seconds;
    int32_t minutes = secondsLeft / 60;
    auto seconds = static_cast<uint16_t>(secondsLeft % 60);
    // The key wait may come here several times in a second; the row is rewritten only when the
    // seconds differ.
    if (seconds == LastShownSeconds)
        return;
    dos::console::GotoXY(TimeColumn, StatusRow);
    // Clears first because the text can get shorter, as from 100:00 to 99:59.
    dos::console::ClrEol();
    dos::console::Write(std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds));
    LastShownSeconds = seconds;
}

// The sysop's function keys F1 to F10, by scan code.
uint8_t runSysopFunction(uint8_t scanCode)
{
    switch (scanCode) {
    case pc::scan::F1:
        ToggleStatusHelp();
        break;
    case pc::scan::F2:
        // ChatActive keeps F2 from starting a second chat inside the first. Without a SysopChat
        // the key does nothing.
        if (!ChatActive && SysopChat) {
            ChatActive = true;
            SysopChat();
            ChatActive = false;
            return ChatEndedKey;
        }
        break;
    case pc::scan::F7:
        TimeAdjust = static_cast<int16_t>(TimeAdjust + 5);
        break;
    case pc::scan::F8:
        TimeAdjust = static_cast<int16_t>(TimeAdjust - 5);
        break;
    case pc::scan::F10:
        // EjectCaller only tells the caller and pauses; Halt is what ends the program, so this
        // case needs no break.
        EjectCaller();
        dos::Halt(0);
    default:
        break;
    }
    return 0;
}

// Returns 0 when there is nothing to deliver. A special key arrives as 0 followed by its scan
// code, and both must be read here, or the scan code would later pass for a character. Special
// keys other than F1 to F10 are dropped.
uint8_t readLocalKey()
{
    uint8_t key = dos::console::ReadKey();
    if (key != 0)
        return key;
    uint8_t scanCode = dos::console::ReadKey();
    if (scanCode >= pc::scan::F1 && scanCode <= pc::scan::F10)
        return runSysopFunction(scanCode);
    return 0;
}

uint8_t waitForKey()
{
    int16_t round = 0;
    uint8_t key = 0;
    LastKeyRemote = false;
    for (;;) {
        if (!DoorSession.LocalMode) {
            if (!PortCarrier())
                DoorCarrierLost();
            // The held byte came off the line earlier than those still in the port, so it goes
            // first to keep the caller's typing in order.
            if (heldCallerKey != 0) {
                key = takeHeldCallerKey();
                LastKeyRemote = true;
            } else if (PortCharWaiting()) {
                key = PortReadChar();
                LastKeyRemote = true;
            }
        }
        if (dos::console::KeyPressed())
            key = readLocalKey();
        // Gives up the time slice in rounds 99, 199 and so on to 999, and only if no key has come.
        if (key == 0 && round % TimeSliceRounds == TimeSliceRounds - 1)
            GiveUpTimeSlice();
        ++round;
        // True in the first round of each wait and again after the counter wraps, once in 1001
        // rounds. UpdateStatusLine also ends the session when the time is used up, so this is the
        // time check of the key wait.
        if (DoorSession.StatusLineOn && round == 1)
            UpdateStatusLine();
        // Bounded for every session: with the status line off nothing else
        // would keep the counter in range.
        if (round > StatusRefreshRounds)
            round = 0;
        // A key from either side restarts the idle count. Function keys that yield 0 do not, and
        // the wait goes on.
        if (key != 0) {
            DoorNoteActivity();
            return key;
        }
        endSessionIfInactive();
    }
}

} // namespace

bool DoorKeyPressed()
{
    if (!DoorSession.LocalMode && callerKeyWaiting())
        return true;
    return dos::console::KeyPressed();
}

uint8_t DoorReadKey()
{
    for (;;) {
        uint8_t key = waitForKey();
        if (key != CtrlA && key != CtrlN)
            return key;
    }
}

// Reads an hour below the starting hour as past midnight. Started at 23:50:00 and asked at
// 0:10:30, the hour becomes 24, d is 1230 seconds, and the result is 0 hours, 20 minutes, 30
// seconds.
Elapsed ElapsedTime()
{
    pc::TimeOfDay now = pc::GetTime();
    int32_t hour = now.hour;
    if (hour < StartTime.hour)
        hour += 24;
    int32_t d = (hour * 3600 + now.minute * 60 + now.second) -
                (StartTime.hour * 3600 + StartTime.minute * 60 + StartTime.second);
    Elapsed elapsed;
    elapsed.hours = d >= 3600 ? d / 3600 : 0;
    d -= (d / 3600) * 3600;
    elapsed.minutes = d >= 60 ? d / 60 : 0;
    d -= (d / 60) * 60;
    elapsed.seconds = d;
    return elapsed;
}

int16_t DoorTimeLeft()
{
    return timeLeftAfter(ElapsedTime());
}

void UpdateStatusLine()
{
    SavedLocalScreen saved = enterStatusRow();
    if (StatusRedraw) {
        drawWholeStatusLine();
        StatusRedraw = false;
        // Drawing the whole line has wiped the time as well, so it must be written again even
        // within the same second.
        LastShownSeconds = 999;
    }
    Elapsed elapsed = ElapsedTime();
    // Tested before drawing, so a time below zero does not reach the screen.
    if (timeLeftAfter(elapsed) < 1)
        endSessionTimeUsedUp();
    drawTimeLeft(elapsed);
    leaveStatusRow(saved);
}

// The first press puts the help on the status row. The second only asks for a redraw, and the next
// UpdateStatusLine replaces the help with the usual line. The time goes on being drawn at its
// column in both states.
void ToggleStatusHelp()
{
    LastShownSeconds = 999;
    SavedLocalScreen saved = enterStatusRow();
    clearStatusRow();
    dos::console::Write(" F1=Help Toggle \xB3 F2=Chat \xB3 F7=+5Min \xB3 F8=-5Min \xB3 F10=Eject \xB3");
    leaveStatusRow(saved);
    if (!HelpShown) {
        HelpShown = true;
    } else {
        StatusRedraw = true;
        HelpShown = false;
    }
}

void EjectCaller()
{
    DoorWriteLine("");
    DoorWriteLine("");
    DoorSetColorPair(15, 0);
    DoorWrite("The SYSOP has terminated the game and is returning you to the BBS!");
    GiveUpTimeSlice();
    dos::console::Delay(500);
    GiveUpTimeSlice();
}

void DoorWatchTime()
{
    if (DoorSession.StatusLineOn && DoorTimeLeft() < 1)
        endSessionTimeUsedUp();
    endSessionIfInactive();
}

void DoorNoteActivity() { lastActivityMs = pc::MonotonicMs(); }

// Leaves SysopChat alone. StartTime becomes midnight here, so the elapsed time means nothing until
// the start-up has read the clock.
void DoorInputReset()
{
    lastActivityMs = pc::MonotonicMs();
    StartTime = {};
    TimeAdjust = 0;
    LastKeyRemote = false;
    StatusRedraw = true;
    HelpShown = false;
    LastShownSeconds = 999;
    ChatActive = false;
    heldCallerKey = 0;
}
