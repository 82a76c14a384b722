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

struct Presenter {
    host::Terminal* terminal = nullptr;
    uint64_t lastPresentMs = 0;
    host::ScreenImage last;
    bool drawnOnce = false;
};

Presenter presenter;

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
    return image;
}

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
    if (!force && presenter.drawnOnce && now - presenter.lastPresentMs < PresentIntervalMs)
        return;
    presenter.lastPresentMs = now;
    host::ScreenImage image = currentImage();
    if (presenter.drawnOnce && sameImage(image, presenter.last))
        return;
    presenter.terminal->draw(image);
    presenter.last = image;
    presenter.drawnOnce = true;
}

} // namespace

void StartPresenting(host::Terminal* terminal)
{
    presenter = Presenter{};
    presenter.terminal = terminal;
    SetKeyboardSource(pollTerminalKeys);
    SetScreenPresenter(presentOnTerminal);
}

void StopPresenting()
{
    SetKeyboardSource({});
    presenter.terminal = nullptr;
    SetScreenPresenter({});
}

bool Presenting() { return presenter.terminal != nullptr; }

} // namespace pc
