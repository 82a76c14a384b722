#pragma once
// The last-callers door from start to end: the configuration, the session,
// the sysop's ANSI screen and the list of callers drawn over it, page by page.
#include <string>

#include "door/ListColumns.h"

void DoorMain();

// The first argument is written so that the record's name can be appended
// ("C:\DOORS\LC\"). A directory named without its closing separator
// ("/srv/bbs/doors/lastcall") is taken as that directory.
std::string DoorDirectoryPrefix(const std::string& argument);

// The last-callers file the door opens once the control file is read:
// LASTCALL's file, or LASTCALL.BBS in the RemoteAccess directory.
std::string DoorCallersFileName(const std::string& remoteAccessDirectory);
