#pragma once
// A virtual PC in memory for tests: no terminal, an empty keyboard, the test
// clock, and helpers to read the screen.
#include <functional>
#include <string>
#include <string_view>

#include "machine/Clock.h"

namespace testing_support {

// The moment the test clock starts at unless a test says otherwise.
constexpr pc::CalendarDate TestDate{2026, 12, 22, 2};
constexpr pc::TimeOfDay TestTime{10, 0, 0, 0};

// Resets the whole machine; the clock starts at the given moment.
void BootTestMachine(pc::CalendarDate date = TestDate, pc::TimeOfDay time = TestTime);

// Runs body as a program would run (exit chain, Halt, the serial lines
// drained and closed) and returns the exit code.
int RunAsProgram(const std::function<void()>& body);

// The characters of screen row (1-based) of page 0, all 80 of them.
std::string ScreenRow(int row);
// length characters of page 0 from a cell on (1-based column and row).
std::string TextAt(int column, int row, std::size_t length);
// Whether any row of page 0 holds the text.
bool ScreenShows(std::string_view text);
// The character and attribute of one cell (1-based).
uint8_t CellChar(int column, int row);
uint8_t CellAttr(int column, int row);

} // namespace testing_support
