#pragma once
// The sample installation that `make demo` runs the door on and that the
// preview falls back on: the door's configuration record, its control file,
// the sysop's ANSI screen and a RemoteAccess last-callers file of about
// forty callers.
#include <string>

#include "common/ConfigRecord.h"

namespace demo {

kestriva::ConfigRecord DemoConfig();
std::string DemoControlFile();
// The ANSI screen, LASTCALL.ANS of the door's directory.
std::string DemoScreen();
// The bytes of the BBS's LASTCALL.BBS.
std::string DemoLastCallers();

} // namespace demo
