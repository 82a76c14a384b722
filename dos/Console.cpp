#include "dos/Console.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "machine/Clock.h"
#include "dos/DosProcess.h"
#include "machine/Keyboard.h"
#include "machine/Memory.h"
#include "machine/DefinedPoints.h"
#include "machine/VideoState.h"
#include "machine/WorkCounters.h"

namespace dos::console {
namespace {

struct ConsoleState {
    WindowRect window{1, 1, pc::ScreenColumns, pc::ScreenRows};
    uint8_t attribute = 0x07;
    int pendingScanCode = -1;   // second half of an extended key
    uint64_t keyTests = 0;
    unsigned emptyPolls = 0;
    uint64_t fileBytesAtLastPoll = 0;
    uint64_t idleWaitsAtLastPoll = 0;
    uint64_t serialBytesAtLastPoll = 0;
    uint64_t unreadSerialBytes = 0;   // received, and maybe still waiting in a driver's buffer
    std::chrono::steady_clock::time_point busySince{};   // end of the last sleep of a run
};

// The cursor and the bells are the video card's (machine/VideoState.h).
ConsoleState state;
std::function<void()> keyTestWatch;

uint8_t* cellAt(int column, int row)
{
    return pc::VideoMemory() + ((row - 1) * pc::ScreenColumns + (column - 1)) * 2;
}

void fillCells(int fromColumn, int toColumn, int row)
{
    for (int c = fromColumn; c <= toColumn; ++c) {
        uint8_t* cell = cellAt(c, row);
        cell[0] = ' ';
        cell[1] = state.attribute;
    }
}

void scrollWindowUp()
{
    const WindowRect& w = state.window;
    int width = (w.right - w.left + 1) * 2;
    for (int r = w.top; r < w.bottom; ++r)
        std::memmove(cellAt(w.left, r), cellAt(w.left, r + 1), width);
    fillCells(w.left, w.right, w.bottom);
}

void lineFeed()
{
    if (pc::videoState.cursorRow < state.window.bottom)
        ++pc::videoState.cursorRow;
    else
        scrollWindowUp();
}

void putGlyph(uint8_t ch)
{
    uint8_t* cell = cellAt(pc::videoState.cursorColumn, pc::videoState.cursorRow);
    cell[0] = ch;
    cell[1] = state.attribute;
    if (pc::videoState.cursorColumn < state.window.right) {
        ++pc::videoState.cursorColumn;
    } else {
        pc::videoState.cursorColumn = state.window.left;
        lineFeed();
    }
}

// A program that tests the keyboard in a loop without ever giving time back
// (a prompt redrawn without pause) is made to: once a run of empty tests
// has passed with no file read and no idle call of the program's own, every
// further empty test sleeps long enough to keep the loop's busy time near
// one part in a few hundred of the wall clock.
constexpr unsigned EmptyPollsBeforeIdle = 150;
constexpr int64_t IdleShareDivisor = 250;
constexpr int64_t ShortestIdleUs = 20000;
constexpr int64_t LongestIdleUs = 50000;
constexpr int ReadKeyIdleMs = 20;
// Empty tests before a program idle that mark a key wait (for the keys a
// test types when the program waits).
constexpr unsigned EmptyPollsOfAKeyWait = 8;
// A byte a program takes from a serial port is a key it reads, at once or
// later from its own buffer (a driver's ring holds thousands): each one
// stands for a keyboard test that is work, not waiting. Bounded, so that a
// flood long past does not keep a later wait from giving time back.
constexpr uint64_t UnreadSerialBytesLimit = 65536;


// From now to the start of the given tick of the monotonic millisecond clock.
int64_t microsecondsUntilTick(uint64_t tickMs)
{
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return std::max<int64_t>(static_cast<int64_t>(tickMs) * 1000 - now.count(), 1);
}

int64_t microsecondsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - since).count();
}

// The first sleep of a run is the shortest; later ones follow the busy time
// since the one before.
void giveBackBusyTime()
{
    int64_t sleep = ShortestIdleUs;
    if (state.emptyPolls > EmptyPollsBeforeIdle)
        sleep = std::clamp(microsecondsSince(state.busySince) * IdleShareDivisor, ShortestIdleUs, LongestIdleUs);
    pc::IdleWaitMicroseconds(static_cast<int>(sleep));
    state.idleWaitsAtLastPoll = pc::IdleWaitCount();
    state.busySince = std::chrono::steady_clock::now();
}

// Follows an empty keyboard test; true when the program is waiting for a key.
bool followEmptyPoll()
{
    uint64_t fileBytes = pc::FileBytesRead();
    uint64_t idleWaits = pc::IdleWaitCount();
    bool readFile = fileBytes != state.fileBytesAtLastPoll;
    bool idled = idleWaits != state.idleWaitsAtLastPoll;
    state.fileBytesAtLastPoll = fileBytes;
    state.idleWaitsAtLastPoll = idleWaits;
    uint64_t serialBytes = pc::SerialBytesReceived();
    state.unreadSerialBytes =
        std::min(UnreadSerialBytesLimit, state.unreadSerialBytes + (serialBytes - state.serialBytesAtLastPoll));
    state.serialBytesAtLastPoll = serialBytes;

    if (readFile || idled) {
        bool keyWait = idled && !readFile && state.emptyPolls >= EmptyPollsOfAKeyWait;
        state.emptyPolls = 0;
        return keyWait;
    }
    if (state.unreadSerialBytes > 0) {
        --state.unreadSerialBytes;
        state.emptyPolls = 0;
        return false;
    }
    if (state.emptyPolls <= EmptyPollsBeforeIdle)
        ++state.emptyPolls;
    if (state.emptyPolls < EmptyPollsBeforeIdle)
        return false;
    giveBackBusyTime();
    return true;
}

} // namespace

void Window(int left, int top, int right, int bottom)
{
    if (left < 1 || top < 1 || right > pc::ScreenColumns || bottom > pc::ScreenRows || left > right ||
        top > bottom)
        return;
    state.window = {left, top, right, bottom};
    pc::videoState.cursorColumn = left;
    pc::videoState.cursorRow = top;
}

WindowRect CurrentWindow() { return state.window; }

void GotoXY(int column, int row)
{
    int screenColumn = state.window.left + column - 1;
    int screenRow = state.window.top + row - 1;
    if (column < 1 || row < 1 || screenColumn > state.window.right || screenRow > state.window.bottom)
        return;
    pc::videoState.cursorColumn = screenColumn;
    pc::videoState.cursorRow = screenRow;
}

int WhereX() { return pc::videoState.cursorColumn - state.window.left + 1; }
int WhereY() { return pc::videoState.cursorRow - state.window.top + 1; }

void TextColor(uint8_t color)
{
    bool blink = (color & 0xF0) != 0;
    state.attribute = static_cast<uint8_t>((state.attribute & 0x70) | (color & 0x0F) | (blink ? 0x80 : 0));
}

void TextBackground(uint8_t color)
{
    state.attribute = static_cast<uint8_t>((state.attribute & 0x8F) | ((color & 0x07) << 4));
}

uint8_t TextAttr() { return state.attribute; }
void SetTextAttr(uint8_t attribute) { state.attribute = attribute; }

void ClrScr()
{
    for (int r = state.window.top; r <= state.window.bottom; ++r)
        fillCells(state.window.left, state.window.right, r);
    pc::videoState.cursorColumn = state.window.left;
    pc::videoState.cursorRow = state.window.top;
}

void ClrEol() { fillCells(pc::videoState.cursorColumn, state.window.right, pc::videoState.cursorRow); }

void Write(uint8_t ch)
{
    switch (ch) {
    case 7:
        ++pc::videoState.bells;
        break;
    case 8:
        if (pc::videoState.cursorColumn > state.window.left)
            --pc::videoState.cursorColumn;
        break;
    case 10:
        lineFeed();
        break;
    case 13:
        pc::videoState.cursorColumn = state.window.left;
        break;
    default:
        putGlyph(ch);
        break;
    }
}

void Write(std::string_view text)
{
    for (char c : text)
        Write(static_cast<uint8_t>(c));
}

void WriteLn(std::string_view text)
{
    Write(text);
    Write(uint8_t{13});
    Write(uint8_t{10});
}

bool KeyPressed()
{
    ++state.keyTests;
    if (state.pendingScanCode >= 0)
        return true;
    // The sysop's terminal is read and drawn at the full points; between
    // them the answer comes from the keyboard buffer.
    pc::ServeAccessPoint();
    if (keyTestWatch)
        keyTestWatch();
    if (pc::KeyboardHasKey()) {
        state.emptyPolls = 0;
        return true;
    }
    if (followEmptyPoll())
        pc::ReleaseTypedKey();
    return pc::KeyboardHasKey();
}

uint64_t KeyTestCount() { return state.keyTests; }

void SetKeyTestWatch(std::function<void()> watch) { keyTestWatch = std::move(watch); }

uint8_t ReadKey()
{
    if (state.pendingScanCode >= 0) {
        auto scanCode = static_cast<uint8_t>(state.pendingScanCode);
        state.pendingScanCode = -1;
        return scanCode;
    }
    pc::PresentScreen(true);
    while (!pc::KeyboardHasKey()) {
        pc::IdleWait(ReadKeyIdleMs);
        pc::ReleaseTypedKey();
    }
    pc::PcKey key = pc::TakeKey();
    if (key.character == 0)
        state.pendingScanCode = key.scanCode;
    return key.character;
}

void RequireKeyboard()
{
    if (pc::KeyboardPresent() || pc::KeyboardHasKey() || pc::TypedKeysPending())
        return;
    const std::string message =
        "A local session is typed at the local keyboard, and there is none: no terminal, or KESTRIVA_LOCAL=none.";
    WriteLn();
    WriteLn(message);
    pc::AddExitReport(message);
    Halt(1);
}

std::string ReadLn(std::size_t maxLength)
{
    RequireKeyboard();
    std::string line;
    for (;;) {
        uint8_t key = ReadKey();
        if (key == 0) {
            ReadKey();   // an extended key does nothing here
            continue;
        }
        if (key == 13)
            break;
        if (key == 8) {
            if (!line.empty()) {
                line.pop_back();
                Write("\x08 \x08");
            }
            continue;
        }
        if (key < 32 || line.size() >= maxLength)
            continue;
        line.push_back(static_cast<char>(key));
        Write(key);
    }
    WriteLn();
    return line;
}

void Delay(unsigned milliseconds)
{
    if (milliseconds == 0) {
        pc::RunServicePoints();
        return;
    }
    pc::PresentScreen(true);
    if (pc::UsingTestClock()) {
        pc::AdvanceClock(milliseconds);
        pc::RunServicePoints();
        return;
    }
    // The delay ends at the millisecond tick its length names, and its
    // sleep ends there too, not a whole millisecond later: a loop of short
    // delays takes what its delays say. It is one wait, which also wakes
    // for the line and the terminal (served, then slept on to the end).
    uint64_t deadline = pc::MonotonicMs() + milliseconds;
    for (uint64_t now = pc::MonotonicMs(); now < deadline; now = pc::MonotonicMs()) {
        pc::IdleWaitMicroseconds(static_cast<int>(std::min<int64_t>(microsecondsUntilTick(deadline), INT32_MAX)));
        pc::KeyboardHasKey();
    }
}

unsigned BellCount() { return pc::videoState.bells; }

int CursorScreenColumn() { return pc::videoState.cursorColumn; }
int CursorScreenRow() { return pc::videoState.cursorRow; }

void ResetConsole()
{
    state = ConsoleState{};
    pc::videoState.cursorColumn = 1;
    pc::videoState.cursorRow = 1;
    pc::videoState.bells = 0;
    state.serialBytesAtLastPoll = pc::SerialBytesReceived();
    uint8_t* video = pc::VideoMemory();
    for (std::size_t i = 0; i < pc::VideoMemoryBytes; i += 2) {
        video[i] = ' ';
        video[i + 1] = 0x07;
    }
}

} // namespace dos::console
