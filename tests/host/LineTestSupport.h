#pragma once
// Helpers for the line tests: waiting a bounded time for something that
// another descriptor or the kernel has to deliver.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "host/HostLine.h"

namespace line_test {

// Calls step until done() holds, for at most a few seconds.
inline bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step = [] {})
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
        ::poll(nullptr, 0, 1);
    }
    return true;
}

// Receives from the line until count bytes came (or time ran out).
inline std::string receiveBytes(host::HostLine& line, std::size_t count)
{
    std::string got;
    waitUntil([&] { return got.size() >= count; },
              [&] {
                  uint8_t buffer[64];
                  std::size_t n = line.receive(buffer, sizeof buffer);
                  got.append(reinterpret_cast<char*>(buffer), n);
              });
    return got;
}

// Reads from a descriptor until count bytes came (or time ran out).
inline std::string readBytes(int fd, std::size_t count)
{
    std::string got;
    waitUntil([&] { return got.size() >= count; },
              [&] {
                  pollfd entry{fd, POLLIN, 0};
                  if (::poll(&entry, 1, 0) <= 0)
                      return;
                  char buffer[4096];
                  ssize_t n = ::read(fd, buffer, sizeof buffer);
                  if (n > 0)
                      got.append(buffer, static_cast<std::size_t>(n));
              });
    return got;
}

inline void sendAll(host::HostLine& line, const std::string& bytes)
{
    for (char c : bytes)
        while (!line.send(static_cast<uint8_t>(c)))
            line.waitWritable(10);
    line.flush(true);
}

inline std::string everyByte()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

} // namespace line_test
