/*
 * Brings the virtual PC to its starting state, runs one body on it and turns the outcome into an
 * exit code. RunProgram resets first, then sets the arguments, opens the screen if wanted and
 * calls the body; afterwards it closes the serial ports, stops presenting, restores the terminal
 * and prints the exit reports, in that order. The screen choice compares the lines of the COM
 * ports with standard input and the controlling terminal. The devices are shared by the whole
 * process, so runs must follow one another and not overlap.
 */
#include "dos/Machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "host/LineSpec.h"
#include "host/Terminal.h"
#include "dos/Bios.h"
#include "machine/Clock.h"
#include "dos/Console.h"
#include "dos/DosPath.h"
#include "dos/DosProcess.h"
#include "machine/InterruptController.h"
#include "machine/Interrupts.h"
#include "machine/Keyboard.h"
#include "machine/PendingSignal.h"
#include "machine/Presenter.h"
#include "dos/SerialInterrupt.h"
#include "machine/SerialPorts.h"
#include "machine/DefinedPoints.h"
#include "machine/VgaDac.h"

namespace pc {
namespace {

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
    // st_rdev names a device only for a device file, so a pipe or plain file on standard input is
    // kept out of the comparison below.
    bool haveTerminal = ::fstat(STDIN_FILENO, &terminal) == 0 && S_ISCHR(terminal.st_mode);
    const unsigned long controlling = host::Terminal::ControllingTerminalDevice();
    for (int i = 0; i < ComPortCount; ++i) {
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
        // Device numbers are compared, not names, so a symbolic link to the same terminal is
        // recognised too.
        bool sameDevice = ::stat(spec->path.c_str(), &device) == 0 && S_ISCHR(device.st_mode) &&
                          ((haveTerminal && device.st_rdev == terminal.st_rdev) ||
                           (controlling != 0 && device.st_rdev == controlling));
        // /dev/tty has a device number of its own, which would not match the terminal behind it,
        // so it is told by name.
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

// The policy of the serial board, which its chips do not hold: a port's
// problem is shown on the local screen, and a wait for a caller shows its
// notice there and ends on the sysop's F10.
void setSerialBoardPolicy()
{
    SetSerialPortProblemShown([](std::string_view message) { console::WriteLn(message); });
    SetCallerWaitHooks({ShowScreenNotice, [] { return TakeExtendedKey(scan::F10); }});
}

} // namespace

LocalScreen ChooseLocalScreen()
{
    // Tested before any terminal is looked for: a caller on this terminal would otherwise make it
    // count as available to the sysop.
    if (GetEnv("KESTRIVA_LOCAL") == "none" || callerOnStandardStreams())
        return LocalScreen::Memory;
    if (host::Terminal::Available() || controllingTerminalAvailable())
        return LocalScreen::Terminal;
    return LocalScreen::Memory;
}

void ResetMachine()
{
    SetSignalEnding(InterruptsEnabled, Halt);
    SetTerminalHangUp(HangUpControllingTerminalLines);
    ResetInterrupts();
    ResetInterruptControllers();
    setSerialBoardPolicy();
    ResetSerialPorts();
    InstallBiosServices();
    // This also drops the drivers of the previous run, so their settings are read anew.
    InstallSerialInterrupt();
    ResetDac();
    AttachDac();
    ClearKeyboard();
    SetKeyboardSource({});
    console::ResetConsole();
    SetExitProc(nullptr);
    ResetProgramEnd();
    // The result is dropped on purpose: reports left by an earlier run must not be printed at the
    // end of this one.
    TakeExitReports();
    ClearFileRedirections();
}

int RunProgram(int argc, char** argv, const std::function<void()>& body)
{
    return RunProgram(argc, argv, body, ChooseLocalScreen());
}

int RunProgram(int argc, char** argv, const std::function<void()>& body, LocalScreen screen)
{
    ResetMachine();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    SetCommandLine(std::move(arguments));

    // Standard input or output redirected: the screen and keys go to the
    // controlling terminal.
    bool onTerminal = screen == LocalScreen::Terminal;
    int controllingTerminal = onTerminal && !host::Terminal::Available() ? host::Terminal::OpenControllingTerminal() : -1;
    auto terminal = controllingTerminal >= 0 ? std::make_unique<host::Terminal>(controllingTerminal, controllingTerminal)
                                             : std::make_unique<host::Terminal>();
    // Declared after terminal and so destroyed before it: the descriptor is closed on both
    // returns, and restore() below has to come while it is still open.
    struct CloseControllingTerminal {
        int fd;
        ~CloseControllingTerminal()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeControllingTerminal{controllingTerminal};
    // The handlers receive a pointer to a local object, so both returns below first replace it
    // with nullptr.
    host::InstallSignalHandlers(terminal.get());
    SetKeyboardPresent(onTerminal);
    if (onTerminal) {
        std::string problem = terminal->open();
        if (!problem.empty()) {
            host::InstallSignalHandlers(nullptr);
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        StartPresenting(terminal.get());
        AddIdleDescriptor(terminal->inputDescriptor());
    }

    int exitCode = 0;
    try {
        try {
            body();
            // A normal return takes the same way out as a halt: this throws ProgramEnd, caught
            // just below. If an exit procedure throws a std::exception here instead, the second
            // handler runs what is left of the chain with code 70.
            Halt(0);
        } catch (const ProgramEnd& end) {
            exitCode = end.exitCode;
        } catch (const std::exception& error) {
            AddExitReport(std::string("internal error: ") + error.what());
            // An exception thrown inside a handler is not caught by the handlers beside it, so the
            // ProgramEnd of this Halt needs its own try.
            try {
                Halt(70);
            } catch (const ProgramEnd& end) {
                exitCode = end.exitCode;
            }
        }
    } catch (...) {
        exitCode = 70;
    }

    // Counted from the first Halt, so time spent in exit procedures uses up part of the ports'
    // waiting time.
    ShutdownSerialPorts(EndBegan());
    // The last screen is drawn before presenting stops, or output since the previous drawing would
    // be lost.
    if (Presenting()) {
        PresentScreen(true);
        RemoveIdleDescriptor(terminal->inputDescriptor());
        StopPresenting();
    }
    terminal->restore();
    // Still with SIGPIPE ignored: standard error may be a pipe nobody reads.
    printExitReports();
    host::InstallSignalHandlers(nullptr);
    return exitCode;
}

} // namespace pc
