#pragma once
// Every visible effect of the door: each operation sends the ANSI form to
// the caller (unless the session is local) and performs the same effect on
// the sysop's screen (unless the local display is off).
#include <cstdint>
#include <string>
#include <string_view>

extern uint8_t CurrentForeground;   // 0..31, what the caller's terminal is taken to show
extern uint8_t CurrentBackground;   // 0..7
extern uint8_t DefaultForeground;
extern uint8_t DefaultBackground;
extern bool LocalAnsiWriter;        // local output through the ANSI screen writer

// The foreground and background last given to the local console.
struct LocalColorRecord {
    uint16_t foreground = 7;
    uint16_t background = 0;
};
extern LocalColorRecord LocalColors;

inline constexpr const char* DoorBanner = "AN0THER CEWL TOVRAK T00L";

void DoorSendRaw(std::string_view text);
void DoorWrite(std::string_view text);
void DoorWriteLine(std::string_view text);
void DoorWriteChar(uint8_t ch);
void DoorSetColor(uint8_t foreground);
void DoorSetBackground(uint8_t background);
void DoorSetColorPair(uint8_t foreground, uint8_t background);
void DoorGotoXY(int16_t column, int16_t row);
void DoorClearScreen();
void DoorClearEol();
[[noreturn]] void DoorCarrierLost();

void LocalTextColor(uint8_t color);
void LocalTextBackground(uint8_t color);

// The ANSI sequences of the colour calls, for the state given.
std::string ColorSequence(uint8_t foreground, uint8_t currentForeground, uint8_t currentBackground);
std::string BackgroundSequence(uint8_t background, uint8_t currentForeground);
std::string ColorPairSequence(uint8_t foreground, uint8_t background, uint8_t currentForeground);

// Resets this module's state to that of program start.
void DoorOutputReset();
