#pragma once
// kestriva-callers: keeps LASTCALL.BBS for boards that write none.
#include <string>
#include <vector>

namespace callers {

// Runs one command line (without the program's name); the exit code:
// 0 done, 1 bad input (the list unchanged), 2 a usage error.
int RunCallers(const std::vector<std::string>& arguments);

} // namespace callers
