/*
 * Routes port reads and writes to the attached devices. Ports below 400h go through a table of
 * device pointers, which attaching and detaching keep in step with the device list; higher ports
 * are searched in the list on each access. In both cases the device attached first wins a
 * contested port.
 */
#include "pc/IoBus.h"

#include <algorithm>
#include <array>
#include <vector>

#include "pc/ServicePoints.h"

namespace pc {
namespace {

// The ports an ISA card decodes (ten address bits) are looked up in a
// table filled when devices attach; the few above are searched.
constexpr std::size_t DecodedPorts = 0x400;

std::vector<IoDevice*>& devices()
{
    static std::vector<IoDevice*> attached;
    return attached;
}

std::array<IoDevice*, DecodedPorts>& portTable()
{
    static std::array<IoDevice*, DecodedPorts> table{};
    return table;
}

// Asks the devices anew for each port, since removing one may uncover a port that a later device
// also claims. Between such changes a device's claims below 400h must stay the same, as the table
// is not refreshed.
void rebuildPortTable()
{
    auto& table = portTable();
    for (std::size_t port = 0; port < DecodedPorts; ++port) {
        table[port] = nullptr;
        for (IoDevice* device : devices()) {
            if (device->claims(static_cast<uint16_t>(port))) {
                table[port] = device;
                break;
            }
        }
    }
}

IoDevice* deviceFor(uint16_t port)
{
    if (port < DecodedPorts)
        return portTable()[port];
    for (IoDevice* device : devices())
        if (device->claims(port))
            return device;
    return nullptr;
}

} // namespace

uint8_t InPort(uint16_t port)
{
    // Served before the read, so the value returned already reflects what a handler did; OutPort
    // serves after its write instead.
    ServeAccessPoint();
    IoDevice* device = deviceFor(port);
    return device ? device->read(port) : 0xFF;
}

void OutPort(uint16_t port, uint8_t value)
{
    if (IoDevice* device = deviceFor(port))
        device->write(port, value);
    ServeAccessPoint();
}

void AttachIoDevice(IoDevice* device)
{
    if (std::find(devices().begin(), devices().end(), device) != devices().end())
        return;
    devices().push_back(device);
    // Devices attached earlier keep the ports they claim.
    auto& table = portTable();
    for (std::size_t port = 0; port < DecodedPorts; ++port)
        if (!table[port] && device->claims(static_cast<uint16_t>(port)))
            table[port] = device;
}

void DetachIoDevice(IoDevice* device)
{
    auto& list = devices();
    list.erase(std::remove(list.begin(), list.end(), device), list.end());
    rebuildPortTable();
}

} // namespace pc
