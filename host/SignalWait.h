#pragma once
// The signal that ends the program, as the handler records it, and the
// waits on the host that it ends at once. The handler wakes them through a
// pipe, so that a signal arriving just before a wait begins is not missed.
#include <csignal>

namespace host {

// Makes the wake-up pipe; before the first handler is installed.
void PrepareSignalWake();

// Called from a signal handler: records the signal (only the first one
// counts until it is taken) and wakes every wait below. Async-signal-safe.
void RecordEndingSignal(int signal);

int TakePendingSignal();   // 0 when none
bool SignalPending();      // one is recorded and not yet taken

// A flag of the caller's that RecordEndingSignal also raises (it is never
// cleared here), so that a check at every defined point costs one load and
// no call.
void RaiseOnPendingSignal(volatile std::sig_atomic_t* flag);

// Waits at most ms for events on fd. False on time-out, and at once when a
// signal is pending or arrives meanwhile.
bool WaitForDescriptor(int fd, short events, int ms);

} // namespace host
