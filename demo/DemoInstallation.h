#pragma once
// The sample installation that `make demo` runs the door on and that the
// preview falls back on, beyond the record and screen every installation
// starts from (common/SampleInstallation.h): a control file for a local
// logon, and a RemoteAccess last-callers file of about forty callers.
#include <string>

namespace demo {

std::string DemoControlFile();
// The bytes of the BBS's LASTCALL.BBS.
std::string DemoLastCallers();

} // namespace demo
