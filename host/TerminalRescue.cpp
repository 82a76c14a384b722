// The terminal rescue and the signal handlers that use it.
#include "host/TerminalRescue.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host/SignalWait.h"

namespace host {
namespace {

struct Rescue {
    int termiosDescriptor = -1;
    termios saved{};
    int outputDescriptor = -1;
    char text[512] = {};
    std::size_t length = 0;
};

Rescue rescue;
volatile sig_atomic_t rescueArmed = 0;
bool rescueAtExitRegistered = false;

volatile sig_atomic_t terminalResized = 0;

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Signals whose default action ends the process, other than the ending
// ones (the real-time signals are added at run time).
constexpr int FatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,    SIGQUIT, SIGUSR1,
                                SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,
                                SIGTRAP, SIGSTKFLT, SIGPWR, SIGIO};

struct sigaction previousActions[NSIG];
bool replaced[NSIG] = {};
bool handlersInstalled = false;

extern "C" void OnEndingSignal(int signal)
{
    // The program ends on it at its next check.
    RecordEndingSignal(signal);
}

extern "C" void OnFatalSignal(int signal)
{
    int savedErrno = errno;
    RunTerminalRescue();
    // Hand the signal on to whoever had it before (normally the default
    // action, which ends the process).
    if (signal > 0 && signal < NSIG)
        sigaction(signal, &previousActions[signal], nullptr);
    errno = savedErrno;
    raise(signal);
}

extern "C" void OnResizeSignal(int) { terminalResized = 1; }

void RescueAtExit() { RunTerminalRescue(); }

struct sigaction Action(void (*handler)(int), int flags)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    return action;
}

} // namespace

void ArmTerminalRescue(int termiosDescriptor, const termios& saved, int outputDescriptor, std::string_view text)
{
    rescueArmed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    rescue.termiosDescriptor = termiosDescriptor;
    rescue.saved = saved;
    rescue.outputDescriptor = outputDescriptor;
    rescue.length = std::min(text.size(), sizeof rescue.text);
    std::memcpy(rescue.text, text.data(), rescue.length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    rescueArmed = 1;
    if (!rescueAtExitRegistered) {
        // Covers exit() from anywhere, where no destructor runs.
        std::atexit(RescueAtExit);
        rescueAtExitRegistered = true;
    }
}

void DisarmTerminalRescue(int termiosDescriptor)
{
    if (rescue.termiosDescriptor == termiosDescriptor)
        rescueArmed = 0;
}

void RunTerminalRescue()
{
    if (!rescueArmed)
        return;
    rescueArmed = 0;
    const char* next = rescue.text;
    std::size_t left = rescue.length;
    while (left > 0) {
        ssize_t written = write(rescue.outputDescriptor, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    tcflush(rescue.termiosDescriptor, TCIFLUSH);
    tcsetattr(rescue.termiosDescriptor, TCSANOW, &rescue.saved);
}

bool TerminalResizedPending() { return terminalResized != 0; }

bool TakeTerminalResized()
{
    if (!terminalResized)
        return false;
    terminalResized = 0;
    return true;
}

namespace {

// Replaces the action for a signal, unless the program was started with
// it ignored (nohup's SIGHUP): that one stays ignored.
void replaceAction(int signal, const struct sigaction& action)
{
    struct sigaction found {};
    if (sigaction(signal, nullptr, &found) != 0 || found.sa_handler == SIG_IGN)
        return;
    if (sigaction(signal, &action, &previousActions[signal]) == 0)
        replaced[signal] = true;
}

template <typename Visit>
void forEachFatalSignal(Visit visit)
{
    for (int signal : FatalSignals)
        visit(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        visit(signal);
}

} // namespace

void InstallSignalHandlers(Terminal* terminal)
{
    if (terminal && !handlersInstalled) {
        PrepareSignalWake();
        struct sigaction ending = Action(OnEndingSignal, SA_RESTART);
        for (int signal : EndingSignals)
            replaceAction(signal, ending);
        // Reset to the default on entry and not blocked while handled, so
        // that raising it again from the handler acts at once.
        struct sigaction fatal = Action(OnFatalSignal, SA_RESETHAND | SA_NODEFER);
        forEachFatalSignal([&](int signal) { replaceAction(signal, fatal); });
        // A pipe or socket whose reader went away is an error of that write,
        // never the end of the program.
        replaceAction(SIGPIPE, Action(SIG_IGN, 0));
        replaceAction(SIGWINCH, Action(OnResizeSignal, SA_RESTART));
        handlersInstalled = true;
    } else if (!terminal && handlersInstalled) {
        for (int signal = 1; signal < NSIG; ++signal)
            if (replaced[signal]) {
                sigaction(signal, &previousActions[signal], nullptr);
                replaced[signal] = false;
            }
        handlersInstalled = false;
    }
}

} // namespace host
