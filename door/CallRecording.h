#pragma once
// RECORDCALL: the door records the current call into its last-callers file
// before listing it, by running kestriva-callers add on the drop file it has
// just read, so that the fields, the lock and the rename are add's own.
#include <string>
#include <vector>

// The program run, and the words it is given: the file, the drop file the
// door read with its BBSTYPE, the node when /N named it, then the
// keyword's own words. Empty when nothing is to be recorded: RECORDCALL
// unset, or a session that read no drop file (a local logon, maintenance).
inline constexpr const char* CallRecorderProgram = "kestriva-callers";
std::vector<std::string> CallRecorderArguments(const std::string& callersFile);

// Records the call when RECORDCALL asks for it. A call that cannot be
// recorded is said in one line on standard error at the end; the list is
// shown all the same.
void RecordCallIfAsked(const std::string& callersFile);
