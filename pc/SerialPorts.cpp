/*
 * Owns the UARTs of the virtual PC and gives each its I/O base, its interrupt bit and a host line.
 * ResetSerialPorts fills the slots and registers the callbacks that service the chips, deliver
 * interrupts and prepare for idle waits. A chip signals through its own bit in raisedPorts, which
 * raisedLines turns into IRQ lines. PlugSerialLine replaces one chip by another on a given line;
 * ShutdownSerialPorts empties the slots.
 */
#include "pc/SerialPorts.h"

#include <array>
#include <memory>
#include <string>

#include "host/LineSpec.h"
#include "pc/Console.h"
#include "pc/DosProcess.h"
#include "pc/InterruptController.h"
#include "pc/ServicePoints.h"

namespace pc {
namespace {

constexpr std::array<uint16_t, SerialPortCount> bases{0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<uint8_t, SerialPortCount> irqs{4, 3, 4, 3};

// At the end of a program a line whose other side takes nothing is given
// up after this long.
constexpr int ShutdownDrainMs = 5000;

std::array<std::unique_ptr<Uart8250>, SerialPortCount> ports;
int pollId = 0;
int idlePreparationId = 0;

std::string portName(int index) { return "COM" + std::to_string(index + 1); }
std::string settingName(int index) { return "KESTRIVA_" + portName(index); }

void reportUnusable(int index, const std::string& setting, const std::string& problem)
{
    std::string what = setting.empty()
                           ? settingName(index) + " is not set, " + host::DefaultLinePath(index) + " taken"
                           : settingName(index) + "=" + setting;
    std::string message = portName(index) + " is not available (" + what + "): " + problem;
    crt::WriteLn(message);
    AddExitReport(message);
}

std::unique_ptr<host::SerialLine> openLineOf(int index)
{
    std::string setting = GetEnv(settingName(index));
    std::string problem;
    std::unique_ptr<host::SerialLine> line;
    // A setting that does not parse is not opened, so problem comes from whichever step failed;
    // either way the result is null after the report.
    if (auto spec = host::ParseLineSpec(setting, index, problem))
        line = host::OpenLine(*spec, problem);
    if (!line)
        reportUnusable(index, setting, problem);
    return line;
}

// At an access point only the ports with news are served; interrupts are
// delivered at every point, as the chips raise them.
void serviceAll(PointKind kind)
{
    if (kind != PointKind::Interrupt)
        for (auto& port : ports)
            if (port && (kind == PointKind::Full || port->wantsService()))
                port->service();
    if (DeliverPendingInterrupts())
        MarkInterruptRaised();
}

void prepareAllForIdle()
{
    for (auto& port : ports)
        if (port)
            port->prepareForIdle();
}

// Bit i is up while port i's IRQ output is: each chip keeps its own bit.
uint8_t raisedPorts = 0;
// The IRQ lines each combination of raised ports drives.
constexpr std::array<uint16_t, 1u << SerialPortCount> linesOfPorts = [] {
    std::array<uint16_t, 1u << SerialPortCount> table{};
    for (unsigned ports = 0; ports < table.size(); ++ports)
        for (int i = 0; i < SerialPortCount; ++i)
            if (ports & (1u << i))
                table[ports] = static_cast<uint16_t>(table[ports] | (1u << irqs[static_cast<std::size_t>(i)]));
    return table;
}();

// Ports 0 and 2 share IRQ 4: with both up raisedPorts is 5 and the result 0x10. When port 0 drops
// its bit, 4 still gives 0x10, so one port cannot lower a line the other holds.
uint16_t raisedLines() { return linesOfPorts[raisedPorts]; }

void install(int index, std::unique_ptr<Uart8250> port)
{
    auto& slot = ports[static_cast<std::size_t>(index)];
    slot = std::move(port);
    // The old chip is gone by now; a bit it left up would hold the IRQ line with nobody to lower
    // it.
    raisedPorts = static_cast<uint8_t>(raisedPorts & ~(1u << index));
    slot->wireInterrupt(&raisedPorts, static_cast<uint8_t>(1u << index));
    AttachIoDevice(slot.get());
}

void removeAll(int drainMs)
{
    for (auto& port : ports) {
        if (!port)
            continue;
        port->unplug(drainMs);
        // The I/O device list was given a bare pointer, so it must let go before the chip is
        // destroyed.
        DetachIoDevice(port.get());
        port.reset();
    }
}

} // namespace

uint16_t SerialPortBase(int index) { return bases[static_cast<std::size_t>(index)]; }
uint8_t SerialPortIrq(int index) { return irqs[static_cast<std::size_t>(index)]; }

void ResetSerialPorts()
{
    removeAll(0);
    for (int i = 0; i < SerialPortCount; ++i) {
        install(i, std::make_unique<Uart8250>(bases[i], [i] { return openLineOf(i); }));
    }
    ConnectIrqLines(raisedLines);
    // Zero means nothing is registered yet. Dropping the earlier callback keeps a second reset
    // from servicing the ports twice.
    if (pollId)
        RemoveServicePoll(pollId);
    pollId = AddServicedDevice(serviceAll);
    if (idlePreparationId)
        RemoveIdlePreparation(idlePreparationId);
    idlePreparationId = AddIdlePreparation(prepareAllForIdle);
}

void ShutdownSerialPorts() { removeAll(ShutdownDrainMs); }

// The slot must hold a chip, and the reference ends when that port is plugged anew, reset or shut
// down.
Uart8250& SerialPort(int index) { return *ports[static_cast<std::size_t>(index)]; }

void PlugSerialLine(int index, std::unique_ptr<host::SerialLine> line)
{
    auto& port = ports[static_cast<std::size_t>(index)];
    if (port) {
        port->unplug(0);
        DetachIoDevice(port.get());
    }
    // The shared holder keeps the lambda copyable although the line can only be moved. The first
    // call hands the line over; a later one would get null.
    auto shared = std::make_shared<std::unique_ptr<host::SerialLine>>(std::move(line));
    install(index, std::make_unique<Uart8250>(bases[static_cast<std::size_t>(index)],
                                              [shared] { return std::move(*shared); }));
}

} // namespace pc
