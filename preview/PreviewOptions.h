#pragma once
// The command line of kestriva-preview:
//
//   kestriva-preview [DOOR-DIRECTORY] [--out PREFIX] [--lastcall FILE]
//                    [--page N] [--date YYYY-MM-DD]
//   kestriva-preview --help | --version
//
// DOOR-DIRECTORY is the door's first argument, in the door's form (the
// directory of KESTRIVA.DAT, ending in a backslash); without it the current
// directory.
#include <optional>
#include <string>
#include <vector>

#include "machine/Clock.h"

namespace preview {

struct PreviewOptions {
    std::string doorDirectory;            // empty: the current directory
    std::string outputPrefix = "kestriva-page";
    std::optional<std::string> lastCallers;   // --lastcall
    std::optional<int> page;              // --page, 1-based
    std::optional<pc::CalendarDate> date; // --date
};

// Reads the arguments (without the program name) into options: the exit
// code when the command line is answered there (--help, --version, a usage
// error: exit code 2 with the usage lines), nullopt when the preview runs.
std::optional<int> ReadPreviewOptions(const std::vector<std::string>& arguments, PreviewOptions& options);

} // namespace preview
