#pragma once
// Interrupt 14h as the BIOS of a PC with no serial driver loaded serves it:
// functions 00h (initialise: rate, parity, stop bits and word length from
// AL), 01h (send AL), 02h (receive into AL), 03h (status) on the COM port
// in DX, 0 for COM1. The answer's AH is the line status (bit 7: time-out,
// or no such port); 00h and 03h give the modem status in AL.
//
// Nothing else is served: any other function comes back with AH = FFh, so
// that a program probing for a FOSSIL or DigiBoard driver finds none.
#include "machine/Registers.h"

namespace dos {

void BiosSerialService(pc::Registers& regs);

} // namespace dos
