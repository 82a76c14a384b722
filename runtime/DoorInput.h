#pragma once
// Keys from the caller and the sysop as one stream, and everything the door
// does while it waits for one: carrier watch, status line, time limit, idle
// time and the sysop's function keys.
#include <cstdint>

struct ClockTime {
    uint16_t hour = 0, minute = 0, second = 0;
};

extern ClockTime StartTime;
extern int16_t TimeAdjust;
extern bool LastKeyRemote;
extern bool StatusRedraw;
extern bool HelpShown;
extern uint16_t LastShownSeconds;
extern bool ChatActive;
// The sysop's chat (F2 in the key wait); the start-up sets it.
extern void (*SysopChat)();

struct Elapsed {
    int32_t hours = 0, minutes = 0, seconds = 0;
};

bool DoorKeyPressed();
uint8_t DoorReadKey();
int16_t DoorTimeLeft();
Elapsed ElapsedTime();
void UpdateStatusLine();
void ToggleStatusHelp();
void EjectCaller();
// For the door's waits other than the key wait (its pulsing prompt, its
// closing effect): ends the session as the key wait does when the caller's
// time is up (with the status line on), or when the caller has sent
// nothing for InactivityMinutes.
void DoorWatchTime();
// Starts the inactivity count afresh (the session begins, a key came).
void DoorNoteActivity();

void DoorInputReset();
