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

// Paths as the door takes them apart and puts them together: "\" and "/"
// both separate folders, ":" ends a drive letter. A dot in a folder's name
// is part of that name, never an extension.
bool IsPathSeparator(char c);
// Where the file name begins: after the last separator or drive colon.
std::size_t FileNameStart(std::string_view path);
// True when the file name itself (not a folder before it) holds a dot.
bool FileNameHasDot(std::string_view path);
// The separator to join names to this directory with: "/" for a path
// written with "/" and no "\" (a Linux path), "\" otherwise.
char JoiningSeparator(std::string_view directory);
// True when the path ends in a separator.
bool EndsWithSeparator(std::string_view path);
