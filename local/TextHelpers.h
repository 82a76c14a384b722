#pragma once
// Small text and file helpers of the door runtime.
#include <cstdint>
#include <string>
#include <string_view>

// True exactly when the named file opens for reading as text; it is closed
// again at once and nothing is reported.
bool FileExists(std::string_view name);

// The text with "a".."z" changed to "A".."Z"; every other byte unchanged.
std::string UpperCaseText(std::string_view text);

// Decimal digits of the number, "-" before a negative one, no padding.
std::string DecimalText(int16_t number);
