#pragma once
// The I/O port bus: IN and OUT instructions reach the device that claims
// the port. Every port access is a defined point for hardware interrupts.
#include <cstddef>
#include <cstdint>

#include "machine/DefinedPoints.h"
#include "machine/IoDevice.h"
#include "machine/Uart8250.h"

namespace pc {

// Devices stay owned by whoever attached them.
void AttachIoDevice(IoDevice* device);
void DetachIoDevice(IoDevice* device);

// The ports an ISA card decodes (ten address bits) are found in a table
// filled as devices attach; the few above are searched.
constexpr std::size_t DecodedPorts = 0x400;
inline IoDevice* decodedPorts[DecodedPorts] = {};
// The same ports where a UART answers: the chip's class is final, so its
// registers are reached with no virtual call.
inline Uart8250* decodedUarts[DecodedPorts] = {};
IoDevice* DeviceAbove(uint16_t port);

inline IoDevice* DeviceFor(uint16_t port) { return port < DecodedPorts ? decodedPorts[port] : DeviceAbove(port); }

[[gnu::always_inline]] inline uint8_t InPort(uint16_t port)   // an unclaimed port reads FFh
{
    ServeAccessPoint();
    if (port < DecodedPorts && decodedUarts[port])
        return decodedUarts[port]->read(port);
    IoDevice* device = DeviceFor(port);
    return device ? device->read(port) : 0xFF;
}

[[gnu::always_inline]] inline void OutPort(uint16_t port, uint8_t value)
{
    if (port < DecodedPorts && decodedUarts[port])
        decodedUarts[port]->write(port, value);
    else if (IoDevice* device = DeviceFor(port))
        device->write(port, value);
    ServeAccessPoint();
}

// The register at base + offset, where the caller names base and offset
// apart (a driver's register, its offset a constant): a UART based at base
// answers with the register chosen when the program is built. The same
// access as InPort and OutPort in every other respect.
[[gnu::always_inline]] inline uint8_t InPortAt(uint16_t base, uint16_t offset)
{
    auto port = static_cast<uint16_t>(base + offset);
    ServeAccessPoint();
    if (port < DecodedPorts) {
        if (Uart8250* uart = decodedUarts[port])
            return uart->base() == base ? uart->readAt(offset) : uart->read(port);
    }
    IoDevice* device = DeviceFor(port);
    return device ? device->read(port) : 0xFF;
}

[[gnu::always_inline]] inline void OutPortAt(uint16_t base, uint16_t offset, uint8_t value)
{
    auto port = static_cast<uint16_t>(base + offset);
    Uart8250* uart = port < DecodedPorts ? decodedUarts[port] : nullptr;
    if (uart && uart->base() == base)
        uart->writeAt(offset, value);
    else if (uart)
        uart->write(port, value);
    else if (IoDevice* device = DeviceFor(port))
        device->write(port, value);
    ServeAccessPoint();
}

} // namespace pc
