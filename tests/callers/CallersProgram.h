#pragma once
// The real kestriva-callers of this build, run as a child process.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "bbsfiles/LastCallRecord.h"

namespace callers_test {

struct ProgramRun {
    int exitCode = -1;      // -1: killed or not started
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

std::string CallersProgram();

// Runs the program to its end; environment adds to (or replaces in) the
// test's own.
ProgramRun RunCallers(const std::vector<std::string>& arguments, const Environment& environment = {});

// Starts the program without waiting; its output goes nowhere.
pid_t StartCallers(const std::vector<std::string>& arguments, const Environment& environment = {});

// The records of a LASTCALL.BBS on disk, and its size.
std::vector<LastCallRecord> RecordsOf(const std::string& hostPath, std::size_t* size = nullptr);

} // namespace callers_test
