#include "pc/Machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "host/LineSpec.h"
#include "host/Terminal.h"
#include "pc/Bios.h"
#include "pc/Clock.h"
#include "pc/Console.h"
#include "pc/DosProcess.h"
#include "pc/InterruptController.h"
#include "pc/Interrupts.h"
#include "pc/Keyboard.h"
#include "pc/Memory.h"
#include "pc/SerialInterrupt.h"
#include "pc/SerialPorts.h"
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

void printExitReports()
{
    for (const std::string& line : TakeExitReports())
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// A COM port plugged into the program's own standard input or output
// (stdio, fd:0, fd:1, or the terminal's device) has the caller on that
// terminal: the sysop's screen must not be drawn there as well.
bool callerOnStandardStreams()
{
    struct stat terminal {};
    bool haveTerminal = ::fstat(STDIN_FILENO, &terminal) == 0 && S_ISCHR(terminal.st_mode);
    for (int i = 0; i < SerialPortCount; ++i) {
        std::string problem;
        auto spec = host::ParseLineSpec(GetEnv("KESTRIVA_COM" + std::to_string(i + 1)), i, problem);
        if (!spec)
            continue;
        if (spec->kind == host::LineSpec::Kind::Stdio)
            return true;
        if (spec->kind == host::LineSpec::Kind::Descriptor && (spec->fd == STDIN_FILENO || spec->fd == STDOUT_FILENO))
            return true;
        if (spec->kind != host::LineSpec::Kind::Device || !haveTerminal)
            continue;
        struct stat device {};
        bool sameDevice = ::stat(spec->path.c_str(), &device) == 0 && S_ISCHR(device.st_mode) &&
                          device.st_rdev == terminal.st_rdev;
        if (spec->path == "/dev/tty" || sameDevice)
            return true;
    }
    return false;
}

} // namespace

LocalScreen ChooseLocalScreen()
{
    if (GetEnv("KESTRIVA_LOCAL") == "none" || !host::Terminal::Available() || callerOnStandardStreams())
        return LocalScreen::Memory;
    return LocalScreen::Terminal;
}

void ResetMachine()
{
    ResetInterrupts();
    ResetInterruptControllers();
    ResetSerialPorts();
    InstallBiosServices();
    InstallSerialInterrupt();
    ResetDac();
    AttachDac();
    ClearKeyboard();
    SetKeyboardSource({});
    crt::ResetConsole();
    SetExitProc(nullptr);
    TakeExitReports();
}

void PresentScreen(bool force)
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

void CheckPendingSignal()
{
    // With the interrupt flag clear the program is inside a driver's
    // critical section or an interrupt handler: ending there would leave
    // the exit handlers waiting on interrupts that never come. The signal
    // stays pending until the next point with interrupts enabled.
    if (!InterruptsEnabled())
        return;
    if (int signal = host::TakePendingSignal())
        Halt(128 + signal);
}

int RunProgram(int argc, char** argv, const std::function<void()>& body)
{
    ResetMachine();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    SetCommandLine(std::move(arguments));

    auto terminal = std::make_unique<host::Terminal>();
    host::InstallSignalHandlers(terminal.get());
    if (ChooseLocalScreen() == LocalScreen::Terminal) {
        std::string problem = terminal->open();
        if (!problem.empty()) {
            host::InstallSignalHandlers(nullptr);
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        presenter = Presenter{};
        presenter.terminal = terminal.get();
        SetKeyboardSource(pollTerminalKeys);
        AddIdleDescriptor(terminal->inputDescriptor());
    }

    int exitCode = 0;
    try {
        try {
            body();
            Halt(0);
        } catch (const ProgramEnd& end) {
            exitCode = end.exitCode;
        } catch (const std::exception& error) {
            AddExitReport(std::string("internal error: ") + error.what());
            try {
                Halt(70);
            } catch (const ProgramEnd& end) {
                exitCode = end.exitCode;
            }
        }
    } catch (...) {
        exitCode = 70;
    }

    ShutdownSerialPorts();
    if (presenter.terminal) {
        PresentScreen(true);
        RemoveIdleDescriptor(terminal->inputDescriptor());
        SetKeyboardSource({});
        presenter.terminal = nullptr;
    }
    terminal->restore();
    host::InstallSignalHandlers(nullptr);
    printExitReports();
    return exitCode;
}

} // namespace pc
