#pragma once
// The check for a signal that ends the program, asked at defined points.
//
// It stands below every device that asks it: what it needs of the machine
// (the interrupt flag, the end of the program) is handed to it when the
// machine is reset.
#include <csignal>

namespace pc {

// Raised by the signal handler (the host's), lowered when the check has
// taken the signal: asked at every defined point, it costs one load.
inline volatile std::sig_atomic_t signalArrived = 0;

// The check proper, once a signal has arrived.
void TakeArrivedSignal();

// Asked at defined points: a signal arrived, the program must end (at the
// first such point with interrupts enabled). Does nothing until the machine
// has named how to end.
inline void CheckPendingSignal()
{
    if (signalArrived)
        TakeArrivedSignal();
}

// How the check ends the program (it reads the interrupt flag itself).
void SetSignalEnding(void (*halt)(int exitCode));

// A caller on the program's own terminal hangs up with SIGHUP: that is the
// carrier dropping. hangUp drops the carrier of such lines and tells
// whether there was one; the program then goes on to see the carrier loss.
void SetTerminalHangUp(bool (*hangUp)());

} // namespace pc
