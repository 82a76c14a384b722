#pragma once
// How the door was called: the command-line switches, then the door control
// file (keyword lines written once per installation), into DoorSession.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Built-in sysop names, shown by the local logon when no control file sets them.
inline constexpr const char* DefaultSysopFirstName = "Kestriva";
inline constexpr const char* DefaultSysopLastName = "Sysop";

// The longest control-file name taken; a longer one is cut.
inline constexpr std::size_t ControlFileNameLimit = 79;

// The control file tried when the named one cannot be opened.
inline constexpr const char* FallbackControlFile = "qorvel.ctl";

void ReadControlFile(std::string_view controlFile);

// The BbsType code of a BBSTYPE word (upper case, as the control file's
// words are compared); nullopt for a word that is none.
std::optional<uint8_t> BbsTypeCode(std::string_view word);
// The BBSTYPE word of a BbsType code; empty for a code that has none.
std::string BbsTypeWord(uint8_t code);
void ParseCommandLine();

// directory + base name + suffix + extension, each part cut as DOS cuts it.
std::string ControlFileNameWithSuffix(std::string_view controlFile, std::string_view suffix);
