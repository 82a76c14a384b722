/*
 * Queues keys from the terminal, a source or a test, and hands them out oldest first. Keys typed
 * for an idle program wait in a second queue until ReleaseTypedKey moves them over. The inline
 * test trusts keyboardQuiet alone, so each change of the buffer or the source must bring that flag
 * up to date.
 */
#include "machine/Keyboard.h"

#include <deque>

namespace pc {
namespace {

// Asked at every keyboard test: a plain object, not one made at first use.
std::deque<PcKey> bufferedKeys;
std::deque<PcKey>& buffer() { return bufferedKeys; }
std::deque<PcKey>& heldBack()
{
    static std::deque<PcKey> keys;
    return keys;
}
KeyboardSource source;
void (*hostKeyReader)() = nullptr;
bool present = true;

// After every change of the buffer or the source: what the inline test asks.
void noteKeyboardState() { keyboardQuiet = buffer().empty() && !source; }

} // namespace

void PushKey(PcKey key)
{
    buffer().push_back(key);
    keyboardQuiet = false;
}

void PushText(std::string_view text)
{
    for (char c : text)
        PushKey(PcKey{static_cast<uint8_t>(c), 0});
}

void PushExtendedKey(uint8_t scanCode) { PushKey(PcKey{0, scanCode}); }

bool KeyboardAskedHasKey()
{
    // The source is asked only once the buffer has run dry, and delivers by pushing keys. While
    // one is set keyboardQuiet stays false, so the next test asks again.
    if (buffer().empty() && source)
        source();
    noteKeyboardState();
    return !buffer().empty();
}

PcKey TakeKey()
{
    if (!KeyboardHasKey())
        return {};
    PcKey key = buffer().front();
    buffer().pop_front();
    noteKeyboardState();
    return key;
}

void ClearKeyboard()
{
    buffer().clear();
    heldBack().clear();
    present = true;
    noteKeyboardState();
}

bool TakeExtendedKey(uint8_t scanCode)
{
    if (source)
        source();
    if (hostKeyReader)
        hostKeyReader();
    // Searches the whole buffer, not just its front; keys typed before the match stay queued in
    // their order.
    auto& keys = buffer();
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it->character == 0 && it->scanCode == scanCode) {
            keys.erase(it);
            noteKeyboardState();
            return true;
        }
    return false;
}

bool KeyboardPresent() { return present; }
void SetKeyboardPresent(bool isPresent) { present = isPresent; }

// Leaves keyboardQuiet alone: these keys stay invisible to KeyboardHasKey until released.
void TypeWhenIdle(std::string_view text)
{
    for (char c : text)
        heldBack().push_back(PcKey{static_cast<uint8_t>(c), 0});
}

void TypeExtendedWhenIdle(uint8_t scanCode) { heldBack().push_back(PcKey{0, scanCode}); }

void ReleaseTypedKey()
{
    // After "AB" is typed, the first call releases A, and B stays back until A has been taken.
    if (buffer().empty() && !heldBack().empty()) {
        buffer().push_back(heldBack().front());
        heldBack().pop_front();
        keyboardQuiet = false;
    }
}

bool TypedKeysPending() { return !heldBack().empty(); }

void SetKeyboardSource(KeyboardSource newSource)
{
    source = std::move(newSource);
    // Without this a source set on an empty buffer would never be asked.
    noteKeyboardState();
}
void SetHostKeyReader(void (*read)()) { hostKeyReader = read; }

} // namespace pc
