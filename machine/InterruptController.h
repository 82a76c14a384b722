#pragma once
// The two cascaded 8259A interrupt controllers of a PC/AT: the first at
// ports 20h (command) and 21h (mask), the second at A0h and A1h, wired to
// line 2 of the first. Lines 0-7 raise vectors 08h-0Fh, lines 8-15 vectors
// 70h-77h, in fixed priority (line 0 highest; lines 8-15 rank at line 2).
//
// Devices drive their lines by level; an interrupt is delivered when its
// line is up and unmasked (lines 8-15 also need line 2 unmasked), nothing
// of equal or higher priority is in service, and the CPU flag is set. A
// delivered line stays in service until an end of interrupt (20h, or 60h +
// line for a specific one) is written to its controller's command port.
//
// Left out of a real 8259A: the initialisation command words (ICW1-ICW4:
// the vector bases, the cascade wiring, edge or level triggering and the
// 8086 mode are fixed as the BIOS sets them), rotating and special-mask
// priority, polled mode and automatic end of interrupt. ICW1 written to a
// command port is ignored, and the words that would follow it on the mask
// port are taken as masks.
#include <cstdint>
#include <functional>

namespace pc {

// Something that drives IRQ lines: returns the mask of lines it raises now.
using IrqSource = std::function<uint16_t()>;

// Power-on state: sources disconnected, nothing in service, the masks as
// the BIOS leaves them (timer, keyboard and cascade open), and the
// controllers attached to the I/O bus.
void ResetInterruptControllers();

void ConnectIrqSource(IrqSource source);
// The machine's devices: a board whose chips keep their IRQ outputs as the
// bits of *outputs, linesOf[*outputs] being the lines those outputs drive.
// Read where the lines are asked, with no call.
void ConnectIrqOutputs(const uint8_t* outputs, const uint16_t* linesOf);

// Delivers every interrupt that may be delivered now; the defined points
// call it once the devices have been served (the controllers register it at
// their reset). Returns InterruptsNeedWatching().
bool DeliverPendingInterrupts();

// True while a line is raised, or a source is connected that is asked
// rather than kept up to date (a test's): the next defined point must look.
bool InterruptsNeedWatching();

// For tests: the registers as the controllers hold them (controller 0 is
// the first, 1 the second).
uint8_t InterruptMask(int controller);
uint8_t InterruptsInService(int controller);

} // namespace pc
