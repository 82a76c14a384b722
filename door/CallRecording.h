#pragma once
// RECORDCALL: the door records the current call into its last-callers file
// before listing it, by running kestriva-callers add on the drop file it has
// just read, so that the fields, the lock and the rename are add's own.
#include <string>

// Records the call when RECORDCALL asks for it and the session read a drop
// file (a local logon and a maintenance session read none: there is no call
// of the BBS to record). A call that cannot be recorded is said in one line
// on standard error at the end; the list is shown all the same.
void RecordCallIfAsked(const std::string& callersFile);
