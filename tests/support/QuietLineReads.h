#pragma once
// Status reads on a quiet line, for the test and the benchmark of the
// defined points' fast path: COM1 plugged into a line of each kind with
// nothing to say, its line status register read again and again, and the
// walks over the devices those reads cost counted.
#include <cstdint>
#include <string>

namespace testing_support {

enum class QuietLineKind { Plain, Telnet, Utf8, Memory, Utf8OverMemory };

std::string QuietLineName(QuietLineKind kind);

struct QuietLineReads {
    uint64_t walks = 0;          // walks over the devices during the reads
    double nanosecondsPerRead = 0;
};

// Boots the test machine, plugs COM1 into a quiet line of the kind (a
// connected socket for the plain, telnet and UTF-8 lines), lets it settle,
// then reads its line status register reads times.
QuietLineReads ReadStatusOnQuietLine(QuietLineKind kind, int reads);

} // namespace testing_support
