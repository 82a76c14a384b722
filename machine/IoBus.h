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

} // namespace pc
