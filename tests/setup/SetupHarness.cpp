/*
 * Feeds scripted keys to the setup program and lets a check run at each point where it waits for
 * more. The script is the keyboard's source: a request for a key first runs the check of the step
 * just typed, then pushes the next step's keys, and throws once nothing is left. A run boots the
 * machine, writes the record to the data file, starts the program and turns that exception into an
 * empty result. The source holds a pointer to the script, so the script has to outlive the run.
 */
#include "tests/setup/SetupHarness.h"

#include <gtest/gtest.h>

#include "dos/DosProcess.h"
#include "machine/Memory.h"
#include "setup/SetupProgram.h"
#include "tests/support/TestMachine.h"

namespace setup_test {

// A typed key carries its character and scan code 0; an extended key is the reverse, with
// character 0 and only a scan code.
Keys Typed(std::string_view text)
{
    Keys keys;
    for (char c : text)
        keys.push_back(pc::PcKey{static_cast<uint8_t>(c), 0});
    return keys;
}

Keys Extended(uint8_t scanCode) { return {pc::PcKey{0, scanCode}}; }

Keys operator+(Keys a, const Keys& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives no keys for zero, so moving to the first item leaves the bar where it is.
Keys Downs(int n)
{
    Keys keys;
    for (int i = 0; i < n; ++i)
        keys = keys + Down;
    return keys;
}

namespace {

// The fill must come first, since it covers the whole buffer and would wipe out the text.
void setText(kestriva::TextField& field, std::string_view text, uint8_t pattern)
{
    field.bytes.fill(pattern);
    field.assign(text);
}

} // namespace

// Each text gets its own fill byte, from 0xA1 to 0xA9, so bytes that stray from one field into
// another can be told apart.
kestriva::ConfigRecord ValidRecord()
{
    kestriva::ConfigRecord r;
    setText(r.FilesPath, "C:\\BBS\\KESTRIVA\\", 0xA1);
    setText(r.NameKind, "HANDLE", 0xA2);
    setText(r.NameEffect, "FLASH   ", 0xA3);
    setText(r.LocalCalls, "SHOW THEM", 0xA4);
    r.FlashDelay = 40;
    r.ListColor = 3;
    r.FirstRow = 5;
    r.NameColumn = 3;
    r.LocationColumn = 25;
    r.SpeedColumn = 45;
    r.LogonColumn = 52;
    r.LogoffColumn = 60;
    r.TimesColumn = 70;
    setText(r.ScreenFile, "C:\\BBS\\KESTRIVA\\LASTCALL.ANS", 0xA5);
    r.LastRow = 20;
    r.HiddenFlag = 1;
    // The reserved words are nonzero and differ, so a save that cleared or swapped them would fail
    // the byte comparison.
    r.Reserved1 = 0x1234;
    r.Reserved2 = 0xBEEF;
    setText(r.LocalCallText, "LOCAL", 0xA6);
    setText(r.NewCallText, "NEW", 0xA7);
    setText(r.PromptText, "Press any key", 0xA8);
    r.PromptColor = 14;
    r.PromptColumn = 30;
    r.PromptRow = 23;
    r.PromptEffect = 0;
    r.PromptDelay = 60;
    r.DateMode = 0;
    r.DateColor = 11;
    r.DateSeparator = '-';
    r.DateColumn = 60;
    r.DateRow = 2;
    r.SeparatorColor = 8;
    setText(r.ReturnText, "Back to the board...", 0xA9);
    r.ReturnColumn = 25;
    r.ReturnRow = 23;
    r.ReturnColor = 15;
    return r;
}

KeyScript::KeyScript() { install(); }

void KeyScript::install()
{
    pc::SetKeyboardSource([this] { feed(); });
}

// The source calls back into this object, so it is removed before the object goes away.
KeyScript::~KeyScript() { pc::SetKeyboardSource({}); }

void KeyScript::step(Keys keys, std::function<void()> check)
{
    steps_.push_back(Step{std::move(keys), std::move(check)});
}

// Called when the program wants a key. A step without keys does not return: the loop comes round
// and runs its check at the same wait. The last step's check also runs before the exception is
// thrown.
void KeyScript::feed()
{
    for (;;) {
        if (pending_) {
            std::function<void()> check = std::move(pending_);
            // Cleared before the call so that the check cannot run twice, even if it throws; a
            // moved-from function need not be empty.
            pending_ = nullptr;
            check();
        }
        if (steps_.empty())
            throw KeysRanOut{};
        Step next = std::move(steps_.front());
        steps_.pop_front();
        pending_ = std::move(next.check);
        if (!next.keys.empty()) {
            for (const pc::PcKey& key : next.keys)
                pc::PushKey(key);
            return;
        }
    }
}

// A program that ends on its last key never asks for another, so that step's check is still
// waiting here.
bool KeyScript::finish()
{
    if (pending_) {
        std::function<void()> check = std::move(pending_);
        pending_ = nullptr;
        check();
    }
    return steps_.empty();
}

std::string ImageBytes(const kestriva::ConfigRecord& record)
{
    kestriva::ConfigImage image = kestriva::EncodeConfigRecord(record);
    return std::string(image.begin(), image.end());
}

SetupRun::SetupRun(const kestriva::ConfigRecord& record, std::string_view tail)
{
    testing_support::BootTestMachine();
    script_.install();   // the boot took the keyboard's source away
    WriteBytes(dataPath(), ImageBytes(record) + std::string(tail));
}

std::optional<int> SetupRun::run()
{
    std::optional<int> code;
    try {
        code = testing_support::RunAsProgram(kestriva::SetupMain);
    } catch (const KeysRanOut&) {
        // Running out of keys is an ordinary outcome: the caller gets no exit code, and the
        // remaining checks are not finished.
        code.reset();
    }
    exitReports = pc::TakeExitReports();
    if (code)
        allStepsUsed_ = script_.finish();
    return code;
}

void SetupRun::runToEnd(int expectedExitCode)
{
    std::optional<int> code = run();
    // Without an exit code there is nothing to compare, so this stops the function before the
    // value is read.
    ASSERT_TRUE(code.has_value()) << "the program still waited for keys";
    std::string reports;
    for (const std::string& line : exitReports)
        reports += line + "\n";
    EXPECT_EQ(*code, expectedExitCode) << reports;
    EXPECT_TRUE(allStepsUsed_) << "the program ended before the script's last step";
}

void ExpectFileHolds(const SetupRun& run, const kestriva::ConfigRecord& expected, std::string_view tail)
{
    std::string bytes = run.fileBytes();
    std::string want = ImageBytes(expected) + std::string(tail);
    // Equal lengths are required first, so the loop can index both strings; it then stops at the
    // first byte that differs.
    ASSERT_EQ(bytes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(want[i])) << "first difference at offset " << i;
}

} // namespace setup_test
