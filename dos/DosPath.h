#pragma once
// DOS paths on Linux, as bbsfiles/DosNames.h maps them, with the drive
// folders of the machine's environment (KESTRIVA_DRIVE_X) and the files a
// hosting program redirects.
#include <string>
#include <string_view>

#include "bbsfiles/DosNames.h"

namespace dos {

std::string HostPath(std::string_view dosPath);
// The program's current directory, as the host names it (DOS's "get
// current directory"); empty when it cannot be told.
std::string CurrentDirectory();

// A program that hosts the door can hand it a file of its own in place of
// one it names: every DOS name that maps to hostPath then maps to target
// instead, for all file services. The machine's reset clears them.
void RedirectFile(const std::string& hostPath, const std::string& target);
void ClearFileRedirections();

// Paths as a program takes them apart and puts them together
// (bbsfiles/DosNames.h).
using bbsfiles::EndsWithSeparator;
using bbsfiles::FileNameHasDot;
using bbsfiles::FileNameStart;
using bbsfiles::IsPathSeparator;
using bbsfiles::JoiningSeparator;

} // namespace dos
