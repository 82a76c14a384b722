#include "machine/Presenter.h"

#include "host/Terminal.h"
#include "machine/Clock.h"
#include "machine/Keyboard.h"
#include "machine/Memory.h"
#include "machine/DefinedPoints.h"
#include "machine/VgaDac.h"
#include "machine/VideoState.h"

namespace pc {
namespace {

constexpr uint64_t PresentIntervalMs = 30;

// Bells drawn on the local screen ring the terminal's at most this often.
constexpr uint64_t BellIntervalMs = 250;

struct Presenter {
    host::Terminal* terminal = nullptr;
    uint64_t lastPresentMs = 0;
    uint64_t lastKeyReadMs = 0;
    host::ScreenImage last;
    bool drawnOnce = false;
    int deviceId = 0;
    std::string notice;
    unsigned bellsHeard = 0;
    uint64_t lastBellMs = 0;
    bool bellRungOnce = false;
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
    image.cursorColumn = videoState.cursorColumn;
    image.cursorRow = videoState.cursorRow;
    image.cursorVisible = CursorVisible();
    if (!presenter.notice.empty()) {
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
    unsigned bells = videoState.bells;
    if (bells == presenter.bellsHeard)
        return;
    presenter.bellsHeard = bells;
    if (presenter.bellRungOnce && now - presenter.lastBellMs < BellIntervalMs)
        return;
    presenter.terminal->ringBell();
    presenter.lastBellMs = now;
    presenter.bellRungOnce = true;
}

bool sameImage(const host::ScreenImage& a, const host::ScreenImage& b)
{
    return a.cells == b.cells && a.palette == b.palette && a.cursorColumn == b.cursorColumn &&
           a.cursorRow == b.cursorRow && a.cursorVisible == b.cursorVisible;
}

// The terminal is read when an idle wait saw it readable, and otherwise at
// most this often: a key test in a tight loop then costs no system call.
constexpr uint64_t TerminalReadIntervalMs = 2;

// Keys go to the keyboard buffer as they come, whether or not the program
// has taken the ones before: a terminal left readable would wake every idle
// wait at once.
void readTerminalKeysNow()
{
    if (!presenter.terminal)
        return;
    presenter.lastKeyReadMs = MonotonicMs();
    presenter.terminal->pollKeys([](host::HostKey key) { PushKey(PcKey{key.character, key.scanCode}); });
}

void pollTerminalKeys(uint64_t now)
{
    int fd = presenter.terminal->inputDescriptor();
    if (TakeDescriptorWoke(fd)) {
        readTerminalKeysNow();
        return;
    }
    // An idle wait has just found no key waiting; the bytes of one held
    // back (a lone Esc so far) still need the reads that settle them.
    if (TakeDescriptorQuiet(fd) && !presenter.terminal->holdsPartialKey())
        presenter.lastKeyReadMs = now;
    if (now - presenter.lastKeyReadMs >= TerminalReadIntervalMs)
        readTerminalKeysNow();
}

void presentAt(uint64_t now, bool force)
{
    ringBellsDrawn(now);
    if (!force && presenter.drawnOnce && now - presenter.lastPresentMs < PresentIntervalMs)
        return;
    presenter.lastPresentMs = now;
    host::ScreenImage image = currentImage();
    if (presenter.drawnOnce && sameImage(image, presenter.last) && !presenter.terminal->resizePending())
        return;
    presenter.terminal->draw(image);
    presenter.last = image;
    presenter.drawnOnce = true;
}

void presentOnTerminal(bool force)
{
    if (presenter.terminal)
        presentAt(MonotonicMs(), force);
}

// At the full points: the terminal's keys are read and the screen drawn
// as their intervals say; an access point leaves both alone.
void serveTerminal(PointKind kind)
{
    if (kind != PointKind::Full || !presenter.terminal)
        return;
    uint64_t now = MonotonicMs();
    pollTerminalKeys(now);
    presentAt(now, false);
}

} // namespace

void StartPresenting(host::Terminal* terminal)
{
    StopPresenting();
    presenter.terminal = terminal;
    presenter.deviceId = AddServicedDevice(serveTerminal);
    SetScreenPresenter(presentOnTerminal);
    SetHostKeyReader(readTerminalKeysNow);
}

void StopPresenting()
{
    if (presenter.deviceId)
        RemoveServicePoll(presenter.deviceId);
    presenter = Presenter{};
    SetScreenPresenter(nullptr);
    SetHostKeyReader(nullptr);
}

bool Presenting() { return presenter.terminal != nullptr; }

void ShowScreenNotice(std::string text)
{
    presenter.notice = std::move(text);
    PresentScreen(true);
}

} // namespace pc
