#pragma once
// Software interrupts and the interrupt vector table (the CPU interrupt flag
// is machine/CpuFlag.h).
//
// Software interrupts (int 10h, 14h, 21h, ...) reach services that the
// virtual PC installs by number; tests may put their own in place. Hardware
// interrupts reach the handlers that programs install in the vector table,
// and only at the defined points of machine/DefinedPoints.h.
#include <functional>

#include "machine/CpuFlag.h"
#include "machine/Registers.h"

namespace pc {

using InterruptService = std::function<void(Registers&)>;

// Calls the service installed for the interrupt number. A number without a
// service returns the registers unchanged, as an IRET-only vector would.
void Intr(uint8_t number, Registers& regs);

// Installs a service; returns the one it replaces (possibly empty).
InterruptService SetInterruptService(uint8_t number, InterruptService service);

// The vector table for hardware interrupt handlers. A null handler is the
// default: the interrupt is acknowledged by nobody and nothing runs.
using InterruptHandler = void (*)();
InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);

// Runs the handler of a vector as the CPU does for a hardware interrupt:
// with interrupts disabled while it runs, the flag restored afterwards.
void DispatchHardwareInterrupt(uint8_t vector);

// Back to the state of a machine that was just switched on.
void ResetInterrupts();

} // namespace pc
