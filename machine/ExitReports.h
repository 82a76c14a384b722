#pragma once
// Lines printed on the sysop's terminal after it is given back, so that the
// last words of the program and of the machine stay readable there.
#include <string>
#include <vector>

namespace pc {

void AddExitReport(std::string line);
std::vector<std::string> TakeExitReports();

} // namespace pc
