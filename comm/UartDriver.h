#pragma once
// The internal UART driver: programs an 8250/16450 serial port directly,
// installs its own hardware interrupt handler and moves bytes between the
// chip and two ring buffers per port. Ports 1..4, with a base address and
// IRQ line each from UartPortTable.
#include <array>
#include <cstdint>
#include <memory>

#include "machine/ComPorts.h"

constexpr int UartPortCount = pc::ComPortCount;

struct UartPortAddress {
    uint16_t Base = 0;
    uint8_t Irq = 0;
};

// The built-in addresses of COM1..COM4: the PC's.
constexpr std::array<UartPortAddress, UartPortCount> UartDefaultPortTable = [] {
    std::array<UartPortAddress, UartPortCount> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {pc::ComPortAddresses[i].base, pc::ComPortAddresses[i].irq};
    return table;
}();

// COM1..COM4, in this order; the defaults until the port layer replaces them.
extern std::array<UartPortAddress, UartPortCount> UartPortTable;

// UartStatus bits.
constexpr uint8_t UartInputEmpty = 0x01;
constexpr uint8_t UartInputFull = 0x02;
constexpr uint8_t UartOutputEmpty = 0x04;
constexpr uint8_t UartOutputFull = 0x08;

struct UartPortRecord {
    std::unique_ptr<uint8_t[]> InputBuffer;
    std::unique_ptr<uint8_t[]> OutputBuffer;
    uint16_t InWrite = 0;    // slot last written by the interrupt handler
    uint16_t OutWrite = 0;   // slot last written by UartWriteChar
    uint16_t InRead = 0;     // slot last taken by UartReadChar
    uint16_t OutRead = 0;    // slot last sent by the interrupt handler
    uint16_t InSize = 0;
    uint16_t OutSize = 0;
    uint8_t Status = UartInputEmpty | UartOutputEmpty;
    bool Open = false;
};

// Index 0 is port 1. Shared with the interrupt handler: the foreground
// changes it only with interrupts disabled.
extern std::array<UartPortRecord, UartPortCount> UartPortState;

// Program start: every port closed, no buffers, indexes and sizes 0, both
// buffers empty; the controller flags cleared; the default port table.
void UartInitialize();

bool UartOpen(uint8_t port, uint16_t inSize, uint16_t outSize);
void UartSetLine(uint8_t port, int32_t speed, uint8_t dataBits, char parity, uint8_t stopBits);
void UartClose(uint8_t port);
void UartCloseAll();
void UartPurge(uint8_t port, char which);   // 'I' input, 'O' output, 'B' both
uint16_t UartBufferCount(uint8_t port);     // free space of the input buffer
void UartWaitSent(uint8_t port);
bool UartCtsLow(uint8_t port);
bool UartTransmitterBusy(uint8_t port);
bool UartCarrier(uint8_t port);
uint8_t UartReadChar(uint8_t port);
void UartWriteChar(uint8_t port, uint8_t byte);

// The hardware interrupt handler, one for every port: it looks up which
// port wants service.
void UartInterruptHandler();

// The divisor and line control value UartSetLine programs.
uint16_t UartDivisorFor(int32_t speed);
uint8_t UartLineControlFor(uint8_t dataBits, char parity, uint8_t stopBits);
