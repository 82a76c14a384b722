/*
 * Keeps services called by number and handlers for hardware vectors in two separate tables, so the
 * same number can hold one of each, and an empty entry in either makes the call do nothing.
 */
#include "machine/Interrupts.h"

#include <array>
#include <utility>

#include "machine/DefinedPoints.h"

namespace pc {
namespace {

std::array<InterruptService, 256> services;
std::array<InterruptHandler, 256> vectors{};

} // namespace

void Intr(uint8_t number, Registers& regs)
{
    if (services[number]) {
        // Copy: a service may replace itself while it runs.
        InterruptService service = services[number];
        service(regs);
    }
}

InterruptService SetInterruptService(uint8_t number, InterruptService service)
{
    return std::exchange(services[number], std::move(service));
}

InterruptHandler GetIntVec(uint8_t vector) { return vectors[vector]; }
void SetIntVec(uint8_t vector, InterruptHandler handler) { vectors[vector] = handler; }


void EnableInterrupts()
{
    interruptFlag = true;
    ServeAccessPoint();   // a raised line is delivered here
}


void DispatchHardwareInterrupt(uint8_t vector)
{
    InterruptHandler handler = vectors[vector];
    // With no handler nobody writes an end of interrupt, so a line that DeliverPendingInterrupts
    // marked in service stays so.
    if (!handler)
        return;
    // Restored, not simply set, so that a dispatch made with the flag clear leaves it clear.
    bool saved = interruptFlag;
    interruptFlag = false;
    handler();
    interruptFlag = saved;
}

void ResetInterrupts()
{
    services.fill({});
    vectors.fill(nullptr);
    interruptFlag = true;
}

} // namespace pc
