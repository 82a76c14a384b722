#pragma once
// kestriva --check: the installation read as the door reads it at the start
// of a session (the record, the control file with the same switches, the
// drop-file folder, the last-callers file, the sysop's screen), each thing
// that would stop or spoil a session told in one line, nothing drawn and
// nothing written.
#include <string>
#include <vector>

// The exit codes of a check.
inline constexpr int CheckServed = 0;      // a caller would be served (warnings may spoil the session)
inline constexpr int CheckNotServed = 1;   // something ends the session before the list is shown

enum class CheckVerdict { Ok, Warning, Error };

struct CheckLine {
    CheckVerdict verdict = CheckVerdict::Ok;
    std::string text;
};

// Checks the installation the command line names (the door's own: the
// directory first, then its switches). Run on the machine, as the door is.
std::vector<CheckLine> CheckInstallation();

// "ok: ...", "warning: ...", "error: ..." for each line, then the verdict.
std::string CheckReport(const std::vector<CheckLine>& lines);
int CheckExitCode(const std::vector<CheckLine>& lines);
