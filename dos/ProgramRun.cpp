#include "dos/ProgramRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "host/InheritedDescriptors.h"
#include "host/LineSpec.h"
#include "host/Terminal.h"
#include "dos/Bios.h"
#include "dos/Console.h"
#include "dos/DosExec.h"
#include "dos/DosPath.h"
#include "dos/DosProcess.h"
#include "dos/Int14Chain.h"
#include "machine/Clock.h"
#include "machine/DefinedPoints.h"
#include "machine/InheritedLines.h"
#include "machine/InterruptController.h"
#include "machine/Interrupts.h"
#include "machine/Keyboard.h"
#include "machine/PendingSignal.h"
#include "machine/Presenter.h"
#include "machine/SerialBoard.h"
#include "machine/VgaDac.h"

namespace dos {
namespace {

void printExitReports()
{
    for (const std::string& line : pc::TakeExitReports())
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The character device a descriptor or path is, when it is one.
std::optional<dev_t> deviceOf(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISCHR(info.st_mode))
        return std::nullopt;
    return info.st_rdev;
}

std::optional<dev_t> deviceOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return std::nullopt;
    return info.st_rdev;
}

// A COM port plugged into the program's own standard input or output
// (stdio, fd:0, fd:1, a descriptor or device of the terminal), by its
// setting or by a descriptor handed over in a drop file, has the caller on
// that terminal: the sysop's screen must not be drawn there as well.
bool callerOnStandardStreams()
{
    std::optional<dev_t> terminal = deviceOf(STDIN_FILENO);
    const unsigned long controlling = host::Terminal::ControllingTerminalDevice();
    auto onTerminal = [&](std::optional<dev_t> device) {
        return device && ((terminal && *device == *terminal) || (controlling != 0 && *device == controlling));
    };
    for (int i = 0; i < pc::ComPortCount; ++i) {
        std::string setting = pc::GetEnv("KESTRIVA_COM" + std::to_string(i + 1));
        if (setting.empty())
            setting = pc::InheritedLineSetting(i);
        std::string problem;
        auto spec = host::ParseLineSpec(setting, i, problem);
        if (!spec)
            continue;
        if (spec->kind == host::LineSpec::Kind::Stdio)
            return true;
        if (spec->kind == host::LineSpec::Kind::Descriptor &&
            (spec->fd == STDIN_FILENO || spec->fd == STDOUT_FILENO || onTerminal(deviceOf(spec->fd))))
            return true;
        if (spec->kind == host::LineSpec::Kind::Device && (spec->path == "/dev/tty" || onTerminal(deviceOf(spec->path))))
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

// The screen of a TerminalWhenAsked run until OpenLocalScreen takes it.
host::Terminal* terminalNotYetTaken = nullptr;

// Raw mode and the screen drawn on the terminal; the reason when it cannot
// serve.
std::string presentOn(host::Terminal& terminal)
{
    std::string problem = terminal.open();
    if (!problem.empty())
        return problem;
    pc::StartPresenting(&terminal);
    pc::AddIdleDescriptor(terminal.inputDescriptor());
    return {};
}

// The policy of the serial board, which its chips do not hold: a port's
// problem is shown on the local screen, and a wait for a caller shows its
// notice there and ends on the sysop's F10.
void setSerialBoardPolicy()
{
    pc::SetSerialPortProblemShown([](std::string_view message) { console::WriteLn(message); });
    pc::SetCallerWaitHooks({pc::ShowScreenNotice, [] { return pc::TakeExtendedKey(pc::scan::F10); }});
}

} // namespace

LocalScreen ChooseLocalScreen()
{
    if (pc::GetEnv("KESTRIVA_LOCAL") == "none" || callerOnStandardStreams())
        return LocalScreen::Memory;
    if (host::Terminal::Available())
        return LocalScreen::Terminal;
    // Started with its input redirected (by a BBS, by cron), the program
    // does not take the terminal of whoever started it.
    if (::isatty(STDIN_FILENO) && controllingTerminalAvailable())
        return LocalScreen::Terminal;
    return LocalScreen::Memory;
}

void OpenLocalScreen(LocalSession session)
{
    host::Terminal* terminal = terminalNotYetTaken;
    if (!terminal)
        return;
    terminalNotYetTaken = nullptr;
    if (callerOnStandardStreams()) {
        pc::SetKeyboardPresent(false);
        return;
    }
    std::string problem = presentOn(*terminal);
    if (problem.empty())
        return;
    if (session == LocalSession::AtTheKeyboard) {
        pc::AddExitReport(problem);
        Halt(1);
    }
    pc::SetKeyboardPresent(false);
    std::fprintf(stderr, "%s The local screen is off for this session.\n", problem.c_str());
    std::fflush(stderr);
}

void ResetMachine()
{
    pc::SetSignalEnding(Halt);
    pc::SetTerminalHangUp(pc::HangUpControllingTerminalLines);
    pc::ResetInterrupts();
    pc::ResetInterruptControllers();
    setSerialBoardPolicy();
    pc::ResetSerialPorts();
    InstallBiosServices();
    InstallSerialInterrupt();
    pc::ResetDac();
    pc::AttachDac();
    pc::ClearKeyboard();
    pc::SetKeyboardSource({});
    console::ResetConsole();
    SetExitProc(nullptr);
    ResetProgramEnd();
    pc::TakeExitReports();
    ClearFileRedirections();
    AllowExec();
}

int RunProgram(int argc, char** argv, const std::function<void()>& body)
{
    return RunProgram(argc, argv, body, ChooseLocalScreen());
}

int RunProgram(int argc, char** argv, const std::function<void()>& body, LocalScreen screen)
{
    // First of all: nothing of the program's own is open yet.
    host::NoteInheritedDescriptors();
    ResetMachine();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    SetCommandLine(std::move(arguments));

    // Standard input or output redirected: the screen and keys go to the
    // controlling terminal.
    bool onTerminal = screen != LocalScreen::Memory;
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
    pc::SetKeyboardPresent(onTerminal);
    if (screen == LocalScreen::Terminal) {
        if (std::string problem = presentOn(*terminal); !problem.empty()) {
            host::InstallSignalHandlers(nullptr);
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
    }
    terminalNotYetTaken = screen == LocalScreen::TerminalWhenAsked ? terminal.get() : nullptr;

    int exitCode = 0;
    try {
        try {
            body();
            Halt(0);
        } catch (const ProgramEnd& end) {
            exitCode = end.exitCode;
        } catch (const std::exception& error) {
            pc::AddExitReport(std::string("internal error: ") + error.what());
            try {
                Halt(70);
            } catch (const ProgramEnd& end) {
                exitCode = end.exitCode;
            }
        }
    } catch (...) {
        exitCode = 70;
    }

    terminalNotYetTaken = nullptr;
    pc::ShutdownSerialPorts(EndBegan());
    if (pc::Presenting()) {
        pc::PresentScreen(true);
        pc::RemoveIdleDescriptor(terminal->inputDescriptor());
        pc::StopPresenting();
    }
    terminal->restore();
    // Still with SIGPIPE ignored: standard error may be a pipe nobody reads.
    printExitReports();
    host::InstallSignalHandlers(nullptr);
    return exitCode;
}

} // namespace dos
