/*
 * Gathers lines in the order added until TakeExitReports hands them over and leaves the list
 * empty.
 */
#include "machine/ExitReports.h"

namespace pc {
namespace {

std::vector<std::string> exitReports;

} // namespace

void AddExitReport(std::string line) { exitReports.push_back(std::move(line)); }

std::vector<std::string> TakeExitReports()
{
    std::vector<std::string> taken;
    taken.swap(exitReports);
    return taken;
}

} // namespace pc
