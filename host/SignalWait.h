#pragma once
// The signal that ends the program, as the handler records it, and the
// waits on the host that it ends at once. The handler wakes them through a
// pipe, so that a signal arriving just before a wait begins is not missed.
namespace host {

// Makes the wake-up pipe; before the first handler is installed.
void PrepareSignalWake();

// Called from a signal handler: records the signal (only the first one
// counts until it is taken) and wakes every wait below. Async-signal-safe.
void RecordEndingSignal(int signal);

int TakePendingSignal();   // 0 when none
int PeekPendingSignal();   // the same, left pending
bool SignalPending();

// Waits at most ms for events on fd. False on time-out, and at once when a
// signal is pending or arrives meanwhile.
bool WaitForDescriptor(int fd, short events, int ms);

} // namespace host
