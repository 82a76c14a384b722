#include "machine/PendingSignal.h"

#include <csignal>

#include "host/TerminalRescue.h"

namespace pc {
namespace {

// The machine's own functions, named as they are there so that the check
// reads as the machine's code.
bool (*InterruptsEnabled)() = nullptr;
void (*Halt)(int exitCode) = nullptr;
bool (*HangUpControllingTerminalLines)() = nullptr;

} // namespace

void SetSignalEnding(bool (*interruptsEnabled)(), void (*halt)(int exitCode))
{
    InterruptsEnabled = interruptsEnabled;
    Halt = halt;
    host::RaiseOnPendingSignal(&signalArrived);
}

void SetTerminalHangUp(bool (*hangUp)()) { HangUpControllingTerminalLines = hangUp; }

void TakeArrivedSignal()
{
    if (!InterruptsEnabled || !Halt)
        return;
    // With the interrupt flag clear the program is inside a driver's
    // critical section or an interrupt handler: ending there would leave
    // the exit handlers waiting on interrupts that never come. The signal
    // stays pending until the next point with interrupts enabled.
    if (!InterruptsEnabled())
        return;
    signalArrived = 0;
    int signal = host::TakePendingSignal();
    if (!signal)
        return;
    if (signal == SIGHUP && HangUpControllingTerminalLines && HangUpControllingTerminalLines())
        return;
    Halt(128 + signal);
}

} // namespace pc
