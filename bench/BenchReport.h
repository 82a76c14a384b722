#pragma once
// One result row of a benchmark, in the form bench/run collects.
#include <string>
#include <vector>

void ReportBenchResult(const std::string& what, double value, const std::string& unit);

// The median of runs, with how far the runs lay below and above it.
double Median(std::vector<double> values);
void ReportBenchMedian(const std::string& what, const std::vector<double>& runs, const std::string& unit);

// CPU seconds (user + system) a process has used so far, from /proc.
double ProcessCpuSeconds(int pid);
// Of them, the seconds in the kernel.
double ProcessSystemSeconds(int pid);
// The time a process's threads have run so far, to the nanosecond (the
// scheduler's own count, of which the CPU seconds above are clock ticks).
double ProcessRunSeconds(int pid);
// Time its threads were ready to run but waited for a CPU (the machine's
// load, not the program's waits), in seconds.
double ProcessRunnableSeconds(int pid);
// Sleeps a process's main thread has ended so far (voluntary context
// switches): its wakes.
long ProcessWakes(int pid);
