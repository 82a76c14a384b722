#pragma once
// Small text and file helpers of the door runtime.
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/Cp437Text.h"

// True exactly when the named file opens for reading as text; it is closed
// again at once and nothing is reported.
bool FileExists(std::string_view name);

// The text with "a".."z" changed to "A".."Z" (bbsfiles/Cp437Text.h).
using bbsfiles::UpperCaseText;

// Decimal digits of the number, "-" before a negative one, no padding.
std::string DecimalText(int16_t number);
