/*
 * Keeps the attached devices in order and fills from their claims the tables that InPort and
 * OutPort look up. Where two devices claim a port the earlier one answers, in the tables as in the
 * search above them. Detaching rebuilds the tables, so a port passes to the next device that
 * claims it.
 */
#include "machine/IoBus.h"

#include <algorithm>
#include <vector>

namespace pc {
namespace {

std::vector<IoDevice*>& devices()
{
    static std::vector<IoDevice*> attached;
    return attached;
}

void decode(std::size_t port, IoDevice* device)
{
    decodedPorts[port] = device;
    // Null for a device that is no UART, which sends InPort and OutPort on to the virtual call.
    decodedUarts[port] = dynamic_cast<Uart8250*>(device);
}

void rebuildPortTable()
{
    for (std::size_t port = 0; port < DecodedPorts; ++port) {
        decode(port, nullptr);
        for (IoDevice* device : devices()) {
            if (device->claims(static_cast<uint16_t>(port))) {
                decode(port, device);
                break;
            }
        }
    }
}

} // namespace

IoDevice* DeviceAbove(uint16_t port)
{
    for (IoDevice* device : devices())
        if (device->claims(port))
            return device;
    return nullptr;
}

void AttachIoDevice(IoDevice* device)
{
    // ResetInterruptControllers attaches the same object at every reset; it must stay listed once.
    if (std::find(devices().begin(), devices().end(), device) != devices().end())
        return;
    devices().push_back(device);
    // Devices attached earlier keep the ports they claim.
    for (std::size_t port = 0; port < DecodedPorts; ++port)
        if (!decodedPorts[port] && device->claims(static_cast<uint16_t>(port)))
            decode(port, device);
}

void DetachIoDevice(IoDevice* device)
{
    auto& list = devices();
    list.erase(std::remove(list.begin(), list.end(), device), list.end());
    rebuildPortTable();
}

} // namespace pc
