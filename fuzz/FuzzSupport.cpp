/*
 * Keeps one scratch directory per process, prepares the test machine for each input and sorts the
 * way a program ended into an Outcome. The path helpers go through ScratchDirectory, so whichever
 * is called first creates the directory and registers its removal. A target calls BootMachine
 * before RunProgram, since the clock limit set there is what turns endless waiting into
 * Ending::Waited. A broken check goes to Fail, which aborts; exit handlers do not run then, and
 * the scratch files stay on disk.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "machine/Clock.h"
#include "dos/DosProcess.h"
#include "tests/support/TestMachine.h"

namespace fuzz_support {
namespace {

// The name is the last part of the executable's path, read from the /proc link; if the link cannot
// be read, the fixed word takes its place.
std::string programName()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("target") : self.filename().string();
}

// Never destroyed, so that it outlives the exit handler that removes it.
const std::string* scratchDirectory = nullptr;

void removeScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(*scratchDirectory, ignored);
}

} // namespace

const std::string& ScratchDirectory()
{
    if (!scratchDirectory) {
        auto* made = new std::string("/tmp/kestriva-fuzz-" + programName() + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(*made);
        // Set before the handler is registered, because removeScratchDirectory dereferences the
        // pointer without a test.
        scratchDirectory = made;
        std::atexit(removeScratchDirectory);
    }
    return *scratchDirectory;
}

std::string ScratchPath(std::string_view relative) { return ScratchDirectory() + "/" + std::string(relative); }

void WriteScratchFile(std::string_view relative, std::string_view bytes)
{
    std::filesystem::path path = ScratchPath(relative);
    std::filesystem::create_directories(path.parent_path());
    // Truncating matters because names are reused: a shorter input would otherwise keep the tail
    // of an earlier one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        Fail("cannot write the scratch file " + path.string());
}

std::string ScratchDosDirectory() { return ScratchDirectory() + "\\"; }

void EnterScratchDirectory() { std::filesystem::current_path(ScratchDirectory()); }

// The view points into the caller's bytes and copies nothing, so it is valid only as long as they
// are. NUL bytes count as ordinary text.
std::string_view AsText(const uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Splitting "a,,b" at the comma gives "a", "" and "b", and an empty text gives one empty piece.
// The result therefore has at least one element, and front() on it is valid.
std::vector<std::string> SplitAt(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

void BootMachine(uint64_t clockLimitMs)
{
    testing_support::BootTestMachine();
    pc::SetTestClockLimit(clockLimitMs);
}

namespace {

// With KESTRIVA_FUZZ_SHOW set, each run tells how it ended and what the
// local screen shows: for looking at one input by hand.
void showOutcome(const Outcome& outcome)
{
    if (!std::getenv("KESTRIVA_FUZZ_SHOW"))
        return;
    // Indexed by the value of Ending, so the order must follow the enumerators.
    const char* endings[] = {"returned", "halted", "waited"};
    std::fprintf(stderr, "-- %s, exit code %d\n", endings[static_cast<int>(outcome.ending)], outcome.exitCode);
    for (int row = 1; row <= 25; ++row)
        std::fprintf(stderr, "%2d|%s|\n", row, testing_support::ScreenRow(row).c_str());
}

} // namespace

Outcome RunProgram(const std::function<void()>& body)
{
    // RunAsProgram comes back both after a normal return and after Halt. The flag is set only when
    // body reaches its end, which tells the two apart.
    bool returned = false;
    Outcome outcome;
    try {
        outcome.exitCode = testing_support::RunAsProgram([&] {
            body();
            returned = true;
        });
        outcome.ending = returned ? Ending::Returned : Ending::Halted;
    } catch (const pc::ClockLimitReached&) {
        // Only the test clock's limit is an expected way out.
        outcome.ending = Ending::Waited;
    }
    showOutcome(outcome);
    return outcome;
}

void Fail(const std::string& message)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", message.c_str());
    // libFuzzer treats the abort as a crash and saves the input that caused it.
    std::abort();
}

} // namespace fuzz_support
