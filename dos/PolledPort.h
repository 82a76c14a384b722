#pragma once
// What the resident serial drivers of the machine (the BIOS serial service,
// the FOSSIL adapter, the DigiBoard adapter) do to a COM port's UART. They
// drive the chip through its registers, polled, as a resident driver of a
// real PC would; the UART model does the rest (its host line, batching,
// back-pressure, modem lines). No interrupt is enabled on the chip.
#include <array>
#include <cstdint>

#include "machine/UartRegisters.h"

namespace dos::polledport {

// A COM port by its 0-based number as drivers get it in DX: 0 is COM1.
// True for 0..3 when the UART answers (it is absent when its host line
// cannot be opened).
bool Present(uint16_t port);

// The ports a resident driver serves: those its settings name whose UART
// answers. A chip found once stays; only its absence is asked again.
class ServedPorts {
public:
    explicit ServedPorts(const std::array<bool, 4>& named) : named_(named) {}
    bool serves(uint16_t port);

private:
    std::array<bool, 4> named_;
    std::array<bool, 4> present_{};
};

uint8_t LineStatus(uint16_t port);
uint8_t ModemStatus(uint16_t port);
bool Carrier(uint16_t port);
uint8_t ReadData(uint16_t port);
void WriteData(uint16_t port, uint8_t byte);

// DTR and RTS up, the other modem control bits kept. A listening line
// takes its caller then.
void RaiseDtrAndRts(uint16_t port);

// A port whose line still waits for its caller (a listening line, DTR
// still down) is opened now, as RaiseDtrAndRts does: the caller is taken.
// For a driver that never opens the port itself (the BIOS service).
void OpenIfAnsweringLine(uint16_t port);

// Rate and framing: the divisor for bps (a rate the chip cannot make
// exactly gives the nearest one that is not faster; 0 keeps the divisor)
// and the framing bits 0-4 of the line control register.
void SetLine(uint16_t port, uint32_t bps, uint8_t framing);

// How long a driver waits for the chip.
enum class Patience {
    WhileCarrier,   // as long as the caller is there and the line takes output
    BiosTimeout,    // about a second, as the BIOS does
};

// Polls the line status until one of bits (uart:: line status bits) is set, giving the CPU back
// between polls. False when patience ran out first.
bool AwaitLineStatus(uint16_t port, uint8_t bits, Patience patience);

} // namespace dos::polledport
