#pragma once
// The local ANSI writer: takes the bytes that go to the caller and acts out
// the subset of ANSI sequences the door's screens use on the local text
// window (cursor moves, clears, colours); everything else is written as
// text. A sequence may be split over any number of calls.
#include <cstdint>
#include <string_view>

// Processes one character.
void LocalWriteChar(uint8_t c);

// Processes each character of text in order, as LocalWriteChar would.
void LocalWriteString(std::string_view text);

// Forgets a sequence in progress and turns bold and blink off; the current
// foreground and the saved cursor position keep their values.
void LocalAnsiReset();

// Puts every item of the writer back to its value at program start,
// including the current foreground (0) and the saved position (0, 0).
void LocalWriterRestart();
