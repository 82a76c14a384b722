#include "machine/PendingSignal.h"

#include <csignal>

#include "host/TerminalRescue.h"
#include "machine/CpuFlag.h"

namespace pc {
namespace {

// What the program's builder hands in: how the program ends, and how the
// carrier of the lines on the program's own terminal drops.
void (*haltHook)(int exitCode) = nullptr;
bool (*hangUpHook)() = nullptr;

} // namespace

void SetSignalEnding(void (*halt)(int exitCode))
{
    haltHook = halt;
    host::RaiseOnPendingSignal(&signalArrived);
}

void SetTerminalHangUp(bool (*hangUp)()) { hangUpHook = hangUp; }

void TakeArrivedSignal()
{
    if (!haltHook)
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
    if (signal == SIGHUP && hangUpHook && hangUpHook())
        return;
    haltHook(128 + signal);
}

} // namespace pc
