#pragma once
// The registers of an 8250/16450 UART, as offsets from its base address,
// and the bits of each register, named once for the chip model and for the
// drivers that program it.
#include <cstdint>

namespace pc::uart {

enum Register : uint16_t {
    Data = 0,              // receive / transmit; divisor low while the latch is open
    InterruptEnable = 1,   // divisor high while the latch is open
    Identification = 2,
    LineControl = 3,
    ModemControl = 4,
    LineStatus = 5,
    ModemStatus = 6,
    Scratch = 7,
};

// Interrupt enable: the conditions that raise the chip's interrupt.
constexpr uint8_t ReceivedDataInterrupt = 0x01;
constexpr uint8_t HoldingEmptyInterrupt = 0x02;   // the transmit holding register is empty
constexpr uint8_t LineStatusInterrupt = 0x04;
constexpr uint8_t ModemStatusInterrupt = 0x08;

// Interrupt identification: the pending condition of highest priority.
constexpr uint8_t NoInterruptPending = 0x01;
constexpr uint8_t ModemStatusPending = 0x00;
constexpr uint8_t HoldingEmptyPending = 0x02;
constexpr uint8_t ReceivedDataPending = 0x04;
constexpr uint8_t LineStatusPending = 0x06;
constexpr uint8_t PendingConditionBits = 0x06;   // which of the four conditions

// Line control.
constexpr uint8_t WordLengthBits = 0x03;   // data bits - 5
constexpr uint8_t TwoStopBits = 0x04;
constexpr uint8_t ParityEnable = 0x08;
constexpr uint8_t EvenParity = 0x10;
constexpr uint8_t StickParity = 0x20;
constexpr uint8_t DivisorLatchAccess = 0x80;

// Modem control.
constexpr uint8_t DataTerminalReady = 0x01;
constexpr uint8_t RequestToSend = 0x02;
constexpr uint8_t Out2 = 0x08;   // lets the chip's interrupt reach its IRQ line

// Line status.
constexpr uint8_t DataReady = 0x01;
constexpr uint8_t OverrunError = 0x02;
constexpr uint8_t ParityError = 0x04;
constexpr uint8_t FramingError = 0x08;
constexpr uint8_t BreakDetected = 0x10;
constexpr uint8_t ReceiveErrors = OverrunError | ParityError | FramingError | BreakDetected;
constexpr uint8_t HoldingEmpty = 0x20;      // the holding register takes the next byte
constexpr uint8_t TransmitterIdle = 0x40;   // holding and shift register empty: all is sent

// Modem status: bits 0-3 tell what changed since the last read, bits 4-7
// are the lines now.
constexpr uint8_t DeltaClearToSend = 0x01;
constexpr uint8_t DeltaDataSetReady = 0x02;
constexpr uint8_t TrailingEdgeRing = 0x04;
constexpr uint8_t DeltaCarrierDetect = 0x08;
constexpr uint8_t ModemStatusChanges = 0x0F;
constexpr uint8_t ClearToSend = 0x10;
constexpr uint8_t DataSetReady = 0x20;
constexpr uint8_t RingIndicator = 0x40;
constexpr uint8_t CarrierDetect = 0x80;
constexpr uint8_t ModemLineBits = 0xF0;

} // namespace pc::uart
