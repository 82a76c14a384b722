#include "bench/BenchReport.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

void ReportBenchResult(const std::string& what, double value, const std::string& unit)
{
    std::printf("BENCH|%s|%.4g|%s\n", what.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

double ProcessCpuSeconds(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long userTicks = 0, systemTicks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            userTicks = std::stol(field);
        if (index == 15) {
            systemTicks = std::stol(field);
            break;
        }
    }
    return static_cast<double>(userTicks + systemTicks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}
