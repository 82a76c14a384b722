#pragma once
// The CPU's interrupt flag. Enabling is a defined point: pending hardware
// interrupts are delivered before EnableInterrupts returns.
//
// The flag is asked at every defined point: kept here, inline, so that
// asking costs no call.

namespace pc {

inline bool interruptFlag = true;
inline void DisableInterrupts() { interruptFlag = false; }
void EnableInterrupts();
inline bool InterruptsEnabled() { return interruptFlag; }

} // namespace pc
