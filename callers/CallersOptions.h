#pragma once
// The command line of kestriva-callers: one command, its words, and the
// options it takes ("--name VALUE" or "--name=VALUE"), in any order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/SampleInstallation.h"
#include "cli/LongOptions.h"

namespace callers {

// Defaults of the options.
// Records kept, the oldest dropped: one page of the sample layout, so that
// a caller sees the whole list without paging.
constexpr int DefaultKeep = kestriva::SampleLastRow - kestriva::SampleFirstRow + 1;
constexpr int DefaultDays = 7;            // days of a logon list imported
constexpr uint16_t DefaultSpeed = 38400;  // a remote call of unknown speed
constexpr int MostCollapseMinutes = 1440;
constexpr int HighestNode = 255;          // the record's 8 bits

struct CallersOptions {
    std::string command;                  // add, end, list, hide, unhide, remove, import, web
    std::vector<std::string> words;       // what follows the command
    std::string file;                     // --file
    bool help = false;
    bool version = false;
    // add: the drop file and the fields given or overridden
    std::string type;
    std::optional<std::string> name, handle, city, logon, logoff;
    std::optional<uint32_t> speed;
    std::optional<int32_t> calls;
    std::optional<uint8_t> node;
    bool hidden = false;
    int keep = DefaultKeep;
    std::optional<int> collapseMinutes;
    std::vector<std::string> hideNames;
    std::optional<std::string> hideFile;
    // list
    bool json = false;
    // import
    int days = DefaultDays;
    // the web page: --web on a change redraws it, --door names the door's folder
    std::optional<std::string> web, door;
};

// Throws a usage error (exit code 2) for anything it does not understand.
CallersOptions ParseCallersOptions(const std::vector<std::string>& arguments);

// The program's name, usage lines, help and version.
extern const cli::Program CallersProgram;

} // namespace callers
