#pragma once
// Waits on the host that a signal ends at once. The signal handlers wake
// them through a pipe, so that a signal arriving just before a wait begins
// is not missed.
namespace host {

// Makes the wake-up pipe; before the first handler is installed.
void PrepareSignalWake();

// Called from a signal handler: every wait below returns. Async-signal-safe.
void WakeWaitsForSignal();
// Empties the wake-up pipe once the signal has been acted on.
void ClearSignalWake();

// True while a signal that ends the program is recorded and not yet taken.
bool SignalPending();

// Waits at most ms for events on fd. False on time-out, and at once when a
// signal is pending or arrives meanwhile.
bool WaitForDescriptor(int fd, short events, int ms);

} // namespace host
