#pragma once
// What kestriva-setup's command line can ask for besides the editor:
//
//   kestriva-setup --help | -h | --version
//   kestriva-setup --init [DIR]    a first installation in DIR (default: here)
#include <functional>
#include <optional>
#include <string>

namespace kestriva {

// The exit code when the command line asked for one of these (done now),
// or 1 when the editor is asked for with no KESTRIVA.DAT here (the sysop is
// told to run --init); nullopt when the editor is to run as ever.
std::optional<int> RunSetupCommandLine(int argc, char** argv);

// Writes a first installation into directory: KESTRIVA.DAT with the
// directory's absolute Linux path as files path and for the screen file,
// a commented KESTRIVA.CTL and the sample screen. No file that exists is
// overwritten: then nothing is written and the report names the file.
// Returns the exit code; report says what was done or what stood in the way.
int InitInstallation(const std::string& directory, std::string& report);

// For tests: called with each file's path just before InitInstallation
// gives its fresh file that name, the moment another program may make it.
using InitPlacingHook = std::function<void(const std::string& path)>;
void SetInitPlacingHook(InitPlacingHook hook);

} // namespace kestriva
