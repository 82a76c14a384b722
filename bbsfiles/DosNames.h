#pragma once
// The BBS's files by their DOS names, and where those names lie on Linux.
// "\" and "/" both separate; "X:" maps to the folder the drive lookup gives
// for the letter (the programs take it from KESTRIVA_DRIVE_X; without one
// the letter is dropped and the path starts at "/"), and ".." on a drive
// never climbs above the drive's folder; each name is matched exactly
// first, then without regard to case within its folder.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace bbsfiles {

// The Linux folder of a drive letter (upper case); empty for none.
using DriveFolders = std::function<std::string(char letter)>;

// The environment variable that names a drive's folder: KESTRIVA_DRIVE_C.
std::string DriveVariable(char letter);

// The Linux path of a DOS path.
std::string LinuxPath(std::string_view dosPath, const DriveFolders& driveFolder);
// The same with the drive folders of the program's own environment, as a
// Linux tool beside the door takes them.
std::string LinuxPath(std::string_view dosPath);

// Paths as a program takes them apart and puts them together: "\" and "/"
// both separate folders, ":" ends a drive letter. A dot in a folder's name
// is part of that name, never an extension.
bool IsPathSeparator(char c);
// Where the file name begins: after the last separator or drive colon.
std::size_t FileNameStart(std::string_view path);
// True when the file name itself (not a folder before it) holds a dot.
bool FileNameHasDot(std::string_view path);
// The separator to join names to this directory with: "/" for a path
// written with "/" and no "\" (a Linux path), "\" otherwise.
char JoiningSeparator(std::string_view directory);
// True when the path ends in a separator.
bool EndsWithSeparator(std::string_view path);

} // namespace bbsfiles
