#pragma once
// The command line of kestriva-preview:
//
//   kestriva-preview [DOOR-DIRECTORY] [--out PREFIX] [--lastcall FILE]
//                    [--page N] [--date YYYY-MM-DD]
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
    bool help = false;
};

// Reads the arguments (without the program name); nullopt, with the reason
// in problem, when they cannot be read.
std::optional<PreviewOptions> ParsePreviewOptions(const std::vector<std::string>& arguments, std::string& problem);

extern const char* const PreviewUsage;

} // namespace preview
