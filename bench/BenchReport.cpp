/*
 * Prints benchmark figures as BENCH rows on standard output and reads a process's CPU and
 * scheduler counters from /proc. The counters are totals up to the moment of the call, so the cost
 * of a stretch of work is the difference of two readings, taken while the process still exists.
 */
#include "bench/BenchReport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

void ReportBenchResult(const std::string& what, double value, const std::string& unit)
{
    std::printf("BENCH|%s|%.4g|%s\n", what.c_str(), value, unit.c_str());
    // Flushed per row, so that finished rows are out even if a later part ends the program with an
    // exception.
    std::fflush(stdout);
}

// Sorts its own copy, so the caller's runs keep their order. The list must not be empty. An even
// count gives the mean of the middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void ReportBenchMedian(const std::string& what, const std::vector<double>& runs, const std::string& unit)
{
    double median = Median(runs);
    auto [low, high] = std::minmax_element(runs.begin(), runs.end());
    char spread[96];
    // The ends are given relative to the median: runs from 190 to 220 around 200 print as -5 % ..
    // +10 %.
    if (median == 0)   // no spread in per cent of nothing
        std::snprintf(spread, sizeof spread, " (median of %zu runs, %g .. %g)", runs.size(), *low, *high);
    else
        std::snprintf(spread, sizeof spread, " (median of %zu runs, %+.0f %% .. %+.0f %%)", runs.size(),
                      100 * (*low / median - 1), 100 * (*high / median - 1));
    ReportBenchResult(what, median, unit + spread);
}

namespace {

struct CpuTicks {
    long user = 0, system = 0;
};

CpuTicks processTicks(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long userTicks = 0, systemTicks = 0;
    // Counting starts at 3 because the process id and the name, fields 1 and 2, were cut off
    // above.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            userTicks = std::stol(field);
        if (index == 15) {
            systemTicks = std::stol(field);
            break;
        }
    }
    return {userTicks, systemTicks};
}

double seconds(long ticks) { return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)); }

} // namespace

double ProcessCpuSeconds(int pid)
{
    CpuTicks ticks = processTicks(pid);
    return seconds(ticks.user + ticks.system);
}

double ProcessSystemSeconds(int pid) { return seconds(processTicks(pid).system); }

// Sums the threads listed now; one that has ended is no longer listed, and its time drops out of
// the total.
double ProcessRunSeconds(int pid)
{
    double total = 0;
    std::error_code error;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(thread.path() / "schedstat");
        long long nanoseconds = 0;
        if (schedstat >> nanoseconds)
            total += static_cast<double>(nanoseconds) / 1e9;
    }
    return total;
}

double ProcessRunnableSeconds(int pid)
{
    double total = 0;
    std::error_code error;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(thread.path() / "schedstat");
        // The first number is time on a CPU, the second time spent waiting for one, both in
        // nanoseconds.
        long long running = 0, waiting = 0;
        if (schedstat >> running >> waiting)
            total += static_cast<double>(waiting) / 1e9;
    }
    return total;
}

long ProcessWakes(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string name;
    // Compares whole words, so the line nonvoluntary_ctxt_switches: is not taken for this one.
    while (status >> name)
        if (name == "voluntary_ctxt_switches:") {
            long value = -1;
            status >> value;
            return value;
        }
    // No such process or no such line: -1, which a real count cannot be.
    return -1;
}
