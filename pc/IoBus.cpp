#include "pc/IoBus.h"

#include <algorithm>
#include <vector>

#include "pc/ServicePoints.h"

namespace pc {
namespace {

std::vector<IoDevice*>& devices()
{
    static std::vector<IoDevice*> attached;
    return attached;
}

IoDevice* deviceFor(uint16_t port)
{
    for (IoDevice* device : devices())
        if (device->claims(port))
            return device;
    return nullptr;
}

} // namespace

uint8_t InPort(uint16_t port)
{
    RunServicePoints();
    IoDevice* device = deviceFor(port);
    return device ? device->read(port) : 0xFF;
}

void OutPort(uint16_t port, uint8_t value)
{
    if (IoDevice* device = deviceFor(port))
        device->write(port, value);
    RunServicePoints();
}

void AttachIoDevice(IoDevice* device)
{
    if (std::find(devices().begin(), devices().end(), device) == devices().end())
        devices().push_back(device);
}

void DetachIoDevice(IoDevice* device)
{
    auto& list = devices();
    list.erase(std::remove(list.begin(), list.end(), device), list.end());
}

} // namespace pc
