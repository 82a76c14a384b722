#include "pc/Machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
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
    const unsigned long controlling = host::Terminal::ControllingTerminalDevice();
    for (int i = 0; i < SerialPortCount; ++i) {
        std::string problem;
        auto spec = host::ParseLineSpec(GetEnv("KESTRIVA_COM" + std::to_string(i + 1)), i, problem);
        if (!spec)
            continue;
        if (spec->kind == host::LineSpec::Kind::Stdio)
            return true;
        if (spec->kind == host::LineSpec::Kind::Descriptor && (spec->fd == STDIN_FILENO || spec->fd == STDOUT_FILENO))
            return true;
        if (spec->kind != host::LineSpec::Kind::Device)
            continue;
        struct stat device {};
        bool sameDevice = ::stat(spec->path.c_str(), &device) == 0 && S_ISCHR(device.st_mode) &&
                          ((haveTerminal && device.st_rdev == terminal.st_rdev) ||
                           (controlling != 0 && device.st_rdev == controlling));
        if (spec->path == "/dev/tty" || sameDevice)
            return true;
    }
    return false;
}

bool controllingTerminalAvailable()
{
    int fd = host::Terminal::OpenControllingTerminal();
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

LocalScreen ChooseLocalScreen()
{
    if (GetEnv("KESTRIVA_LOCAL") == "none" || callerOnStandardStreams())
        return LocalScreen::Memory;
    if (host::Terminal::Available() || controllingTerminalAvailable())
        return LocalScreen::Terminal;
    return LocalScreen::Memory;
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
    ResetProgramEnd();
    TakeExitReports();
}

void PresentScreen(bool force)
{
    if (!presenter.terminal)
        return;
    uint64_t now = MonotonicMs();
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

void ShowScreenNotice(std::string text)
{
    presenter.notice = std::move(text);
    PresentScreen(true);
}

void CheckPendingSignal()
{
    // With the interrupt flag clear the program is inside a driver's
    // critical section or an interrupt handler: ending there would leave
    // the exit handlers waiting on interrupts that never come. The signal
    // stays pending until the next point with interrupts enabled.
    if (!InterruptsEnabled())
        return;
    int signal = host::TakePendingSignal();
    if (!signal)
        return;
    // A caller on the program's own terminal hangs up with SIGHUP: that is
    // the carrier dropping, seen by the program as any other carrier loss.
    if (signal == SIGHUP && HangUpControllingTerminalLines())
        return;
    Halt(128 + signal);
}

int RunProgram(int argc, char** argv, const std::function<void()>& body)
{
    ResetMachine();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    SetCommandLine(std::move(arguments));

    // Standard input or output redirected: the screen and keys go to the
    // controlling terminal.
    bool onTerminal = ChooseLocalScreen() == LocalScreen::Terminal;
    int controllingTerminal = onTerminal && !host::Terminal::Available() ? host::Terminal::OpenControllingTerminal() : -1;
    auto terminal = controllingTerminal >= 0 ? std::make_unique<host::Terminal>(controllingTerminal, controllingTerminal)
                                             : std::make_unique<host::Terminal>();
    struct CloseControllingTerminal {
        int fd;
        ~CloseControllingTerminal()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeControllingTerminal{controllingTerminal};
    host::InstallSignalHandlers(terminal.get());
    SetKeyboardPresent(onTerminal);
    if (onTerminal) {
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
    // Still with SIGPIPE ignored: standard error may be a pipe nobody reads.
    printExitReports();
    host::InstallSignalHandlers(nullptr);
    return exitCode;
}

} // namespace pc
