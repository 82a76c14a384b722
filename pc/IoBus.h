#pragma once
// The I/O port bus: IN and OUT instructions reach the device that claims
// the port. Every port access is a defined point for hardware interrupts.
#include <cstdint>

namespace pc {

class IoDevice {
public:
    virtual ~IoDevice() = default;
    virtual bool claims(uint16_t port) const = 0;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
};

uint8_t InPort(uint16_t port);            // an unclaimed port reads FFh
void OutPort(uint16_t port, uint8_t value);

// Devices stay owned by whoever attached them.
void AttachIoDevice(IoDevice* device);
void DetachIoDevice(IoDevice* device);

} // namespace pc
