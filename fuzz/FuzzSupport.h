#pragma once
// What every fuzz target shares: a scratch directory of its own for the
// files a reader opens, and a program run on the test machine that tells a
// normal end from a program that sat waiting for input.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_support {

// /tmp/kestriva-fuzz-<target>-<pid>, made on first use, reused for every
// input and removed when the process exits normally.
const std::string& ScratchDirectory();
std::string ScratchPath(std::string_view relative);
// Replaces the file (making its directories) with exactly these bytes.
void WriteScratchFile(std::string_view relative, std::string_view bytes);
// The scratch directory as a DOS directory prefix ("/tmp/...\").
std::string ScratchDosDirectory();
// Makes the scratch directory the current directory.
void EnterScratchDirectory();

std::string_view AsText(const uint8_t* data, std::size_t size);
// The pieces of text between the separator bytes (empty pieces kept).
std::vector<std::string> SplitAt(std::string_view text, char separator);

// A fresh test machine whose clock may run for at most clockLimitMs: delays
// cost nothing, and a program that waits longer than that for a key is
// stopped.
void BootMachine(uint64_t clockLimitMs);

enum class Ending {
    Returned,   // body came back
    Halted,     // the program ended through Halt
    Waited,     // the test clock ran out: the program was waiting
};
struct Outcome {
    Ending ending = Ending::Returned;
    int exitCode = 0;
};

// Runs body as a program on the machine. Any other exception escapes and is
// a finding.
Outcome RunProgram(const std::function<void()>& body);

// Aborts with the message: a broken promise of the code under test.
[[noreturn]] void Fail(const std::string& message);
inline void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

} // namespace fuzz_support
