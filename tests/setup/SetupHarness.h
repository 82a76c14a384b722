#pragma once
// Drives the setup program in the memory machine: scripted keys in steps,
// a check run each time the program waits for a key after a step's keys,
// and KESTRIVA.DAT in a scratch directory that is the current directory.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ConfigFile.h"
#include "machine/Keyboard.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

namespace setup_test {

using Keys = std::vector<pc::PcKey>;
Keys Typed(std::string_view text);
Keys Extended(uint8_t scanCode);
Keys operator+(Keys a, const Keys& b);
inline const Keys Enter = Typed("\r");
inline const Keys Esc = Typed("\x1b");
inline const Keys Up = Extended(pc::scan::Up);
inline const Keys Down = Extended(pc::scan::Down);
// Down arrow repeated n times.
Keys Downs(int n);

// A record with a valid value in every field; the bytes after each text's
// length hold a pattern, so that a test sees them kept.
kestriva::ConfigRecord ValidRecord();

// Thrown by the keyboard when a script has no key left to give.
struct KeysRanOut {};

// Feeds keys step by step; installed as the keyboard's source.
class KeyScript {
public:
    KeyScript();
    ~KeyScript();
    KeyScript(const KeyScript&) = delete;
    KeyScript& operator=(const KeyScript&) = delete;
    void install();

    // Types keys; once the program has taken them all and waits for more,
    // check runs.
    void step(Keys keys, std::function<void()> check = {});
    // A check at the first wait, before any key.
    void atFirstWait(std::function<void()> check) { step({}, std::move(check)); }
    // Runs the check still pending after the program ended; true when every
    // step was used.
    bool finish();

private:
    struct Step {
        Keys keys;
        std::function<void()> check;
    };
    void feed();
    std::deque<Step> steps_;
    std::function<void()> pending_;
};

// A scratch directory that is the current directory while it lives.
class ScratchCwd : public testing_support::ScratchDirectory {
public:
    ScratchCwd() : ScratchDirectory("setup") { enter(); }
};

inline std::string ReadBytes(const std::string& path) { return testing_support::ReadHostFile(path); }
inline void WriteBytes(const std::string& path, std::string_view bytes) { testing_support::WriteHostFile(path, bytes); }
std::string ImageBytes(const kestriva::ConfigRecord& record);

// A setup run: a booted test machine, KESTRIVA.DAT holding the record (and
// any bytes after it) in the current scratch directory, and a key script.
class SetupRun {
public:
    explicit SetupRun(const kestriva::ConfigRecord& record = ValidRecord(), std::string_view tail = {});

    KeyScript& keys() { return script_; }
    void step(Keys keys, std::function<void()> check = {}) { script_.step(std::move(keys), std::move(check)); }

    // Runs the program until it ends (its exit code) or the script runs
    // out of keys (nullopt).
    std::optional<int> run();
    // Runs and expects a normal end with every step used.
    void runToEnd(int expectedExitCode = 0);

    std::string dataPath() const { return dir_.file(kestriva::ConfigFileName); }
    std::string fileBytes() const { return ReadBytes(dataPath()); }
    std::vector<std::string> exitReports;

private:
    ScratchCwd dir_;
    KeyScript script_;
    bool allStepsUsed_ = false;
};

// Screen text (1-based column and row).
using testing_support::TextAt;
// Expects the file's record to equal the record given, byte for byte, and
// the bytes after it to equal tail.
void ExpectFileHolds(const SetupRun& run, const kestriva::ConfigRecord& expected, std::string_view tail = {});

// The labels and the bar in the settings screens and the main menu.
constexpr uint8_t Attr(uint8_t foreground, uint8_t background) { return static_cast<uint8_t>(background << 4 | foreground); }

// One Enter on a picker item: the record before it, the record it must
// leave, and what the menu then shows.
struct PickerCase {
    const char* name;
    int item;
    std::function<void(kestriva::ConfigRecord&)> stored;
    std::function<void(kestriva::ConfigRecord&)> expected;
    std::string shown;
};

} // namespace setup_test
