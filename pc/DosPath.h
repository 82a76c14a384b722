#pragma once
// DOS paths on Linux. "\" and "/" both separate; "X:" maps to the directory
// named by KESTRIVA_DRIVE_X (without it the letter is dropped and the path
// starts at "/"), and ".." on a drive never climbs above the drive's
// directory; each component is matched exactly first, then without
// regard to case within its directory.
#include <string>
#include <string_view>

namespace pc {

std::string HostPath(std::string_view dosPath);

} // namespace pc
