#pragma once
// The BIOS keyboard buffer: PC keys as (scan code, character) pairs.
//
// The sysop's terminal (or a test) feeds it. An ordinary key has its code
// page 437 character; an extended key (function keys, arrows, ...) has
// character 0 and its scan code, which the console hands out as 0 followed
// by the scan code.
#include <cstdint>
#include <functional>
#include <string_view>

namespace pc {

struct PcKey {
    uint8_t character = 0;
    uint8_t scanCode = 0;
};

namespace scan {
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
                  F9 = 67, F10 = 68;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                  PgDn = 81, Ins = 82, Del = 83;
} // namespace scan

void PushKey(PcKey key);
void PushText(std::string_view text);       // each byte an ordinary key
void PushExtendedKey(uint8_t scanCode);

// Keys a test types "when the program waits": each is held back until the
// program waits at the keyboard with its buffer empty, then released one at
// a time.
void TypeWhenIdle(std::string_view text);
void TypeExtendedWhenIdle(uint8_t scanCode);
// Releases the next held-back key when the buffer is empty (the console's
// waits call it).
void ReleaseTypedKey();
bool TypedKeysPending();

// True when a key is buffered; asks the keyboard source first.
bool KeyboardAskedHasKey();
// The buffer is empty and there is no source to ask: kept where either
// changes, so that the keyboard test of an idle loop costs no call.
inline bool keyboardQuiet = true;
inline bool KeyboardHasKey() { return !keyboardQuiet && KeyboardAskedHasKey(); }
// Takes the oldest key; {0,0} when there is none.
PcKey TakeKey();
void ClearKeyboard();

// Takes the extended key with that scan code out of the buffer, asking the
// keyboard source and the host's keys first; false when it was not typed.
// For waits that pass no defined point.
bool TakeExtendedKey(uint8_t scanCode);

// False when the machine has no keyboard at all (no terminal): nothing
// will ever be typed. A test's keyboard counts as one.
bool KeyboardPresent();
void SetKeyboardPresent(bool present);

// Where keys come from besides PushKey: polled by KeyboardHasKey (a test's
// scripted keyboard).
using KeyboardSource = std::function<void()>;
void SetKeyboardSource(KeyboardSource source);

// Reads the keys the host has now into the buffer. The sysop's terminal is
// read at the defined points by the presenter; this is for the waits that
// pass none (TakeExtendedKey). Null: no host keyboard.
void SetHostKeyReader(void (*read)());

} // namespace pc
