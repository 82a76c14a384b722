// The terminal rescue and the signal handlers that use it.
#include "host/TerminalRescue.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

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

std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need a lock-free flag");
volatile sig_atomic_t terminalResized = 0;

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int FatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int EndingCount = sizeof EndingSignals / sizeof EndingSignals[0];
constexpr int FatalCount = sizeof FatalSignals / sizeof FatalSignals[0];

struct sigaction previousEnding[EndingCount];
struct sigaction previousFatal[FatalCount];
struct sigaction previousResize;
bool handlersInstalled = false;

extern "C" void OnEndingSignal(int signal)
{
    // Only the first one counts; the program ends on it at its next check.
    int none = 0;
    pendingSignal.compare_exchange_strong(none, signal);
}

extern "C" void OnFatalSignal(int signal)
{
    int savedErrno = errno;
    RunTerminalRescue();
    // Hand the signal on to whoever had it before (normally the default
    // action, which ends the process).
    for (int i = 0; i < FatalCount; ++i)
        if (FatalSignals[i] == signal)
            sigaction(signal, &previousFatal[i], nullptr);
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
    tcsetattr(rescue.termiosDescriptor, TCSANOW, &rescue.saved);
}

bool TakeTerminalResized()
{
    if (!terminalResized)
        return false;
    terminalResized = 0;
    return true;
}

void InstallSignalHandlers(Terminal* terminal)
{
    if (terminal && !handlersInstalled) {
        struct sigaction ending = Action(OnEndingSignal, SA_RESTART);
        for (int i = 0; i < EndingCount; ++i)
            sigaction(EndingSignals[i], &ending, &previousEnding[i]);
        // Reset to the default on entry and not blocked while handled, so
        // that raising it again from the handler acts at once.
        struct sigaction fatal = Action(OnFatalSignal, SA_RESETHAND | SA_NODEFER);
        for (int i = 0; i < FatalCount; ++i)
            sigaction(FatalSignals[i], &fatal, &previousFatal[i]);
        struct sigaction resize = Action(OnResizeSignal, SA_RESTART);
        sigaction(SIGWINCH, &resize, &previousResize);
        handlersInstalled = true;
    } else if (!terminal && handlersInstalled) {
        for (int i = 0; i < EndingCount; ++i)
            sigaction(EndingSignals[i], &previousEnding[i], nullptr);
        for (int i = 0; i < FatalCount; ++i)
            sigaction(FatalSignals[i], &previousFatal[i], nullptr);
        sigaction(SIGWINCH, &previousResize, nullptr);
        handlersInstalled = false;
    }
}

int TakePendingSignal() { return pendingSignal.exchange(0); }

} // namespace host
