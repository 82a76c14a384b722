/*
 * Draws the emulated text screen on a host terminal and feeds the terminal's keys to the keyboard.
 * StartPresenting hooks two callbacks into the machine, one for keys and one for drawing, and
 * StopPresenting unhooks them; both callbacks do nothing without a terminal. A drawing call builds
 * a full image from video memory, palette and cursor, and sends it only when it differs from the
 * last one drawn.
 */
#include "pc/Presenter.h"

#include "host/Terminal.h"
#include "pc/Bios.h"
#include "pc/Clock.h"
#include "pc/Console.h"
#include "pc/Keyboard.h"
#include "pc/Memory.h"
#include "pc/ServicePoints.h"
#include "pc/VgaDac.h"

namespace pc {
namespace {

constexpr uint64_t PresentIntervalMs = 30;

// Bells drawn on the local screen ring the terminal's at most this often.
constexpr uint64_t BellIntervalMs = 250;

struct Presenter {
    host::Terminal* terminal = nullptr;
    uint64_t lastPresentMs = 0;
    host::ScreenImage last;
    bool drawnOnce = false;
    std::string notice;
    unsigned bellsHeard = 0;
    uint64_t lastBellMs = 0;
    bool bellRungOnce = false;
};

Presenter presenter;

// Scales 0..63 to 0..255, rounding to nearest: 21 becomes 85, 42 becomes 170 and 63 becomes 255.
uint8_t scaleDac(uint8_t sixBit) { return static_cast<uint8_t>((sixBit * 255 + 31) / 63); }

host::ScreenImage currentImage()
{
    host::ScreenImage image;
    const uint8_t* video = VideoMemory();
    for (std::size_t i = 0; i < image.cells.size(); ++i)
        image.cells[i] = host::ScreenCell{video[i * 2], video[i * 2 + 1]};
    for (int color = 0; color < 16; ++color) {
        DacColor dac = AttributeColor(color);
        image.palette[static_cast<std::size_t>(color)] =
            host::Rgb{scaleDac(dac.red), scaleDac(dac.green), scaleDac(dac.blue)};
    }
    image.cursorColumn = crt::CursorScreenColumn();
    image.cursorRow = crt::CursorScreenRow();
    image.cursorVisible = CursorVisible();
    if (!presenter.notice.empty()) {
        // The notice replaces the bottom row in the image only, so video memory keeps the
        // program's own text. It is cut at the screen width and padded with blanks.
        constexpr int row = host::TerminalRows - 1;
        for (int column = 0; column < host::TerminalColumns; ++column) {
            auto character = static_cast<std::size_t>(column) < presenter.notice.size()
                                 ? static_cast<uint8_t>(presenter.notice[static_cast<std::size_t>(column)])
                                 : uint8_t{' '};
            image.cells[static_cast<std::size_t>(row * host::TerminalColumns + column)] =
                host::ScreenCell{character, 0x70};
        }
    }
    return image;
}

void ringBellsDrawn(uint64_t now)
{
    unsigned bells = crt::BellCount();
    if (bells == presenter.bellsHeard)
        return;
    // The count is taken over before the interval check, so bells that come too soon are dropped,
    // not rung late, and several at once ring once.
    presenter.bellsHeard = bells;
    if (presenter.bellRungOnce && now - presenter.lastBellMs < BellIntervalMs)
        return;
    presenter.terminal->ringBell();
    presenter.lastBellMs = now;
    presenter.bellRungOnce = true;
}

// The notice needs no comparison of its own, as it is already part of the cells.
bool sameImage(const host::ScreenImage& a, const host::ScreenImage& b)
{
    return a.cells == b.cells && a.palette == b.palette && a.cursorColumn == b.cursorColumn &&
           a.cursorRow == b.cursorRow && a.cursorVisible == b.cursorVisible;
}

// The terminal is read when an idle wait saw it readable, and otherwise at
// most this often: a key test in a tight loop then costs no system call.
constexpr uint64_t TerminalReadIntervalMs = 2;

void pollTerminalKeys()
{
    if (!presenter.terminal)
        return;
    static uint64_t lastRead = 0;
    uint64_t now = MonotonicMs();
    if (!TakeDescriptorWoke(presenter.terminal->inputDescriptor()) && now - lastRead < TerminalReadIntervalMs)
        return;
    lastRead = now;
    presenter.terminal->pollKeys([](host::HostKey key) { PushKey(PcKey{key.character, key.scanCode}); });
}

void presentOnTerminal(bool force)
{
    if (!presenter.terminal)
        return;
    uint64_t now = MonotonicMs();
    // Bells come before the frame limit, so one can sound even when no frame is due.
    ringBellsDrawn(now);
    if (!force && presenter.drawnOnce && now - presenter.lastPresentMs < PresentIntervalMs)
        return;
    // Noted even if the image turns out unchanged, so unforced calls build and compare an image at
    // most once per interval.
    presenter.lastPresentMs = now;
    host::ScreenImage image = currentImage();
    // A pending resize draws even an unchanged image; force skips the interval but not this
    // comparison.
    if (presenter.drawnOnce && sameImage(image, presenter.last) && !presenter.terminal->resizePending())
        return;
    presenter.terminal->draw(image);
    presenter.last = image;
    presenter.drawnOnce = true;
}

} // namespace

void StartPresenting(host::Terminal* terminal)
{
    // Starting from fresh state drops any old notice and makes the first frame draw without
    // comparison. The terminal is only borrowed and must live until StopPresenting.
    presenter = Presenter{};
    presenter.terminal = terminal;
    SetKeyboardSource(pollTerminalKeys);
    SetScreenPresenter(presentOnTerminal);
}

void StopPresenting()
{
    // No last frame is drawn here; a caller that wants one must present it first.
    SetKeyboardSource({});
    presenter.terminal = nullptr;
    SetScreenPresenter({});
}

bool Presenting() { return presenter.terminal != nullptr; }

void ShowScreenNotice(std::string text)
{
    // An empty text takes the notice away and lets the program's bottom row show again.
    presenter.notice = std::move(text);
    PresentScreen(true);
}

} // namespace pc
