#pragma once
// The sample installation both programs and the build's tools give a sysop:
// a configuration record laid out for the sample screen, that screen (an
// ANSI file in code page 437), and a control file that explains every
// keyword it knows.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ConfigFile.h"

namespace kestriva {

inline constexpr const char* ProgramVersion = "1.1";
inline constexpr const char* SampleScreenName = "LASTCALL.ANS";
// The rows of the sample screen's list: the callers one page shows.
inline constexpr uint16_t SampleFirstRow = 6, SampleLastRow = 21;

// The record for the sample screen, with the given files path (ending in
// its separator); the screen file is SampleScreenName in that folder.
ConfigRecord SampleConfig(std::string_view filesPath);

// The sysop's screen: a title box, column headings over the list area and
// a frame of double lines all the way round, ended by Ctrl-Z.
std::string SampleScreen();

// A control file with every keyword explained in comments; BBSTYPE DOOR32.
std::string ControlFileTemplate();

} // namespace kestriva
