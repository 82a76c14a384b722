#pragma once
// The text console of the virtual PC, over page 0 of video memory: a text
// window, a cursor relative to it, a text attribute, clearing, plain output
// and the keyboard.
//
// Positions are 1-based, column first. Plain output draws every byte as its
// glyph, except 7 (bell), 8 (back one column, nothing erased), 10 (down one
// row, scrolling the window at its bottom) and 13 (to column 1); it wraps at
// the window's right edge. It does not interpret ANSI sequences.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dos::console {

void Window(int left, int top, int right, int bottom);
struct WindowRect { int left, top, right, bottom; };
WindowRect CurrentWindow();

// A position outside the window leaves the cursor where it is.
void GotoXY(int column, int row);
int WhereX();   // relative to the window
int WhereY();

// Foreground 0-15; 16-31 (or bit 7) add blink. Background 0-7.
void TextColor(uint8_t color);
void TextBackground(uint8_t color);

// The colours 0-7 and the ANSI colour indexes 0-7 (black, red, green,
// yellow, blue, magenta, cyan, white) hold blue and red in swapped bits
// (0 and 2). The swap undoes itself, so one table reads both ways.
constexpr uint8_t ColorAnsiSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t AnsiIndexOfColor(uint8_t color) { return ColorAnsiSwap[color % 8]; }
constexpr uint8_t ColorOfAnsiIndex(uint8_t index) { return ColorAnsiSwap[index % 8]; }
uint8_t TextAttr();
void SetTextAttr(uint8_t attribute);

void ClrScr();   // the window, in the current background; cursor home
void ClrEol();   // cursor to the window's right edge

void Write(uint8_t ch);
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

bool KeyPressed();
// How many times the program has asked KeyPressed so far: a device can tell
// from it that the program tests for a key again (is waiting for one).
uint64_t KeyTestCount();
// Runs at every key test, after its defined point, until set empty: what
// watches the program's key tests from beside the machine (the preview's
// caller) is called there rather than at every port access.
void SetKeyTestWatch(std::function<void()> watch);
// Waits for a key; an extended key reads as 0, then its scan code.
uint8_t ReadKey();
// Reads a line with echo until Enter; Backspace removes the last character.
// Without a keyboard, RequireKeyboard's end.
std::string ReadLn(std::size_t maxLength = 255);
// A session at the local keyboard with no keyboard at all (no terminal, or
// KESTRIVA_LOCAL=none) ends at once with a message and exit code 1 instead
// of waiting for ever.
void RequireKeyboard();

void Delay(unsigned milliseconds);

// How many times the bell sounded (tests ask).
unsigned BellCount();

// Cursor in screen coordinates (1-based), as the video card holds it.
int CursorScreenColumn();
int CursorScreenRow();

void ResetConsole();

} // namespace dos::console
