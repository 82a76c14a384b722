#pragma once
// What a sysop does first with the installed programs: kestriva-setup --init
// writes a first installation into a folder, and the door runs there at once
// for a telnet caller that a BBS hands over through DOOR32.SYS.
#include <string>

namespace testing_support {

// Runs the session with kestriva-setup and kestriva of programDirectory and
// checks it with gtest assertions: the setup succeeds, the caller sees the
// sample board to its closing text, and the door ends with exit code 0.
void ExpectACallerSessionInAFreshInstallation(const std::string& programDirectory);

} // namespace testing_support
