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
// The program's current directory, as the host names it (DOS's "get
// current directory"); empty when it cannot be told.
std::string CurrentDirectory();

// A program that hosts the door can hand it a file of its own in place of
// one it names: every DOS name that maps to hostPath then maps to target
// instead, for all file services. The machine's reset clears them.
void RedirectFile(const std::string& hostPath, const std::string& target);
void ClearFileRedirections();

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

} // namespace pc
