#pragma once
// DOS paths on Linux. "\" and "/" both separate; "X:" maps to the directory
// named by KESTRIVA_DRIVE_X (without it the letter is dropped and the path
// starts at "/"); each component is matched exactly first, then without
// regard to case within its directory.
#include <string>
#include <string_view>

namespace pc {

std::string HostPath(std::string_view dosPath);

// A program that hosts the door can hand it a file of its own in place of
// one it names: every DOS name that maps to hostPath then maps to target
// instead, for all file services. The machine's reset clears them.
void RedirectFile(const std::string& hostPath, const std::string& target);
void ClearFileRedirections();

} // namespace pc
