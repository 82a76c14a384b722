#pragma once
// A shell command run for a test: what it printed on its standard output.
#include <string>

namespace testing_support {

// Empty when the command could not be started; status, when given, gets the
// wait status (as pclose returns it), -1 when the command could not start.
std::string CommandOutput(const std::string& command, int* status = nullptr);

} // namespace testing_support
