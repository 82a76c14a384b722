#pragma once
// One result row of a benchmark, in the form bench/run collects.
#include <string>

void ReportBenchResult(const std::string& what, double value, const std::string& unit);

// CPU seconds (user + system) a process has used so far, from /proc.
double ProcessCpuSeconds(int pid);
