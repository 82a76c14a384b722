/*
 * Passes an ending signal from its handler to code sleeping in poll. RecordEndingSignal stores the
 * number, raises the registered flag and writes a byte to a pipe; WaitForDescriptor polls that
 * pipe beside the caller's descriptor. TakePendingSignal resets the number and drains the pipe,
 * after which waits can block again.
 */
#include "host/SignalWait.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>

#include "host/InheritedDescriptors.h"

namespace host {
namespace {

std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need a lock-free flag");

// Made before any handler can run (when the first handler is installed)
// and never closed.
int wakePipe[2] = {-1, -1};

volatile std::sig_atomic_t* volatile raisedFlag = nullptr;

void clearWake()
{
    if (wakePipe[0] < 0)
        return;
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

void PrepareSignalWake()
{
    if (wakePipe[0] >= 0)
        return;
    if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
        return;
    }
    wakePipe[0] = AboveInheritedDescriptors(wakePipe[0]);
    wakePipe[1] = AboveInheritedDescriptors(wakePipe[1]);
}

void RecordEndingSignal(int signal)
{
    int none = 0;
    pendingSignal.compare_exchange_strong(none, signal);
    if (volatile std::sig_atomic_t* flag = raisedFlag)
        *flag = 1;
    if (wakePipe[1] < 0)
        return;
    // The write may change errno under the code the handler interrupted.
    int savedErrno = errno;
    char byte = 1;
    // A full pipe already wakes every wait.
    [[maybe_unused]] ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

int TakePendingSignal()
{
    // Taken before draining: a signal landing in between loses its byte but stays pending, so the
    // next wait still returns at once.
    int signal = pendingSignal.exchange(0);
    if (signal)
        clearWake();
    return signal;
}

void RaiseOnPendingSignal(volatile std::sig_atomic_t* flag)
{
    // Stored before the check, so a signal at either moment raises the flag, in the handler or
    // here.
    raisedFlag = flag;
    if (flag && SignalPending())
        *flag = 1;
}
bool SignalPending() { return pendingSignal.load() != 0; }

bool WaitForDescriptor(int fd, short events, int ms)
{
    if (SignalPending())
        return false;
    pollfd entries[2] = {{fd, events, 0}, {wakePipe[0], POLLIN, 0}};
    nfds_t count = wakePipe[0] >= 0 ? 2 : 1;
    int ready = ::poll(entries, count, ms);
    if (ready <= 0 || SignalPending())
        return false;
    // Also true for POLLERR or POLLHUP, which poll reports unasked.
    return entries[0].revents != 0;
}

} // namespace host
