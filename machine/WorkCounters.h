#pragma once
// Work the program has done so far, counted where it happens: the bytes it
// read from files in sequence and the received bytes it took from the
// UARTs. The console's key test reads them to tell a program that works
// between its key tests from one that waits for a key.
#include <cstdint>

namespace pc {

struct WorkCounters {
    uint64_t fileBytesRead = 0;         // written by the DOS file layer
    uint64_t serialBytesReceived = 0;   // written by the UART chips
};
inline WorkCounters workCounters;

inline uint64_t FileBytesRead() { return workCounters.fileBytesRead; }
inline uint64_t SerialBytesReceived() { return workCounters.serialBytesReceived; }

} // namespace pc
