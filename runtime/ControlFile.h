#pragma once
// How the door was called: the command-line switches, then the door control
// file (keyword lines written once per installation), into DoorSession.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/DropFileNames.h"

// Built-in sysop names, shown by the local logon when no control file sets them.
inline constexpr const char* DefaultSysopFirstName = "Kestriva";
inline constexpr const char* DefaultSysopLastName = "Sysop";

// The longest control-file name taken; a longer one is cut.
inline constexpr std::size_t ControlFileNameLimit = 79;

// The control file tried when the named one cannot be opened.
inline constexpr const char* FallbackControlFile = "qorvel.ctl";

// A number the door cannot take whole (letters, a sign, more than its
// field holds) leaves its line out and is named in one line on standard
// error.
void ReadControlFile(std::string_view controlFile);

// What ReadControlFile makes of the control file, told rather than acted
// on: the session is filled the same way, but nothing ends the program.
struct ControlFileFinding {
    bool endsTheDoor = false;   // else the line is left out or does nothing
    std::string text;           // one sentence, beginning with the keyword
};
struct ControlFileCheck {
    bool found = false;                         // the file or the fallback was read
    std::string nameRead;                       // the one read, or the name missing
    std::vector<ControlFileFinding> findings;   // each line the door would refuse or leave out
};
ControlFileCheck CheckControlFile(std::string_view controlFile);

// A BBSTYPE word and its BbsType code (bbsfiles/DropFileNames.h).
using bbsfiles::BbsTypeCode;
using bbsfiles::BbsTypeWord;
void ParseCommandLine();

// directory + base name + suffix + extension, each part cut as DOS cuts it.
std::string ControlFileNameWithSuffix(std::string_view controlFile, std::string_view suffix);
