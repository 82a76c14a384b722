/*
 * Keeps one UART chip per COM port and joins the chips to the I/O bus, the interrupt controller
 * and the defined points. A reset gives each chip an opener, and the environment is read and the
 * host line opened when the chip first runs it. From then on the service poll moves bytes at the
 * defined points, while each chip raises or lowers its own bit in a shared byte that a table turns
 * into IRQ lines. Shutdown drains and closes the lines against one common deadline.
 */
#include "machine/SerialBoard.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "host/LineSpec.h"
#include "host/Utf8Line.h"
#include "machine/Environment.h"
#include "machine/ExitReports.h"
#include "machine/InheritedLines.h"
#include "machine/IoBus.h"
#include "machine/InterruptController.h"
#include "machine/DefinedPoints.h"

namespace pc {
namespace {

// At the end of a program the lines whose other side takes nothing are
// given up this long after the end began, all of them together.
constexpr int ShutdownDrainMs = 5000;

// A slot is empty until the first reset and again after shutdown, so the loops over the ports test
// for null.
std::array<std::unique_ptr<Uart8250>, ComPortCount> ports;
int pollId = 0;
int idlePreparationId = 0;
void (*showProblem)(std::string_view message) = nullptr;

void report(const std::string& message)
{
    if (showProblem)
        showProblem(message);
    AddExitReport(message);
}

std::string portName(int index) { return "COM" + std::to_string(index + 1); }
std::string settingName(int index) { return "KESTRIVA_" + portName(index); }

// With COM2 unset, the text reads "COM2 is not available (KESTRIVA_COM2 is not set, <line> taken):
// <problem>", where the line is the inherited one if there is one, else the default path.
void reportUnusable(int index, const std::string& setting, const std::string& problem)
{
    std::string inherited = InheritedLineSetting(index);
    std::string unsetLine = inherited.empty() ? host::DefaultLinePath(index) : inherited;
    std::string what = setting.empty() ? settingName(index) + " is not set, " + unsetLine + " taken"
                                       : settingName(index) + "=" + setting;
    report(portName(index) + " is not available (" + what + "): " + problem);
}

// KESTRIVA_COMn_UTF8=1: the caller's terminal on that port speaks UTF-8,
// whatever line the port is plugged into.
bool speaksUtf8(int index)
{
    const std::string name = settingName(index) + "_UTF8";
    std::string value = GetEnv(name);
    if (value.empty() || value == "0")
        return false;
    if (value == "1")
        return true;
    report(name + "=" + value + " is not 0 or 1; 0 taken");
    return false;
}

std::unique_ptr<host::HostLine> withPortSettings(int index, std::unique_ptr<host::HostLine> line)
{
    // A null line passes through unwrapped, so the chip still sees that it has no usable line.
    if (line && speaksUtf8(index))
        return std::make_unique<host::Utf8Line>(std::move(line));
    return line;
}

std::unique_ptr<host::HostLine> openLineOf(int index)
{
    std::string setting = GetEnv(settingName(index));
    std::string problem;
    std::unique_ptr<host::HostLine> line;
    std::string inherited = InheritedLineSetting(index);
    // The port's own setting wins over an inherited line. A failed parse skips the opening and
    // leaves its reason in problem for the report below.
    if (auto spec = host::ParseLineSpec(setting.empty() ? inherited : setting, index, problem))
        line = host::OpenLine(*spec, problem);
    if (!line)
        reportUnusable(index, setting, problem);
    return withPortSettings(index, std::move(line));
}

// At an access point only the ports with news are served (the defined
// points deliver the interrupts they raise).
void serviceAll(PointKind kind)
{
    for (auto& port : ports)
        if (port && (kind == PointKind::Full || port->wantsService()))
            port->service();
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
constexpr std::array<uint16_t, 1u << ComPortCount> linesOfPorts = [] {
    // Entry 5 (binary 0101) combines the IRQ bits of ports 0 and 2. Ports that share an IRQ set
    // the same bit, so that line stays up while either of them is raised.
    std::array<uint16_t, 1u << ComPortCount> table{};
    for (unsigned ports = 0; ports < table.size(); ++ports)
        for (int i = 0; i < ComPortCount; ++i)
            if (ports & (1u << i))
                table[ports] = static_cast<uint16_t>(table[ports] | (1u << ComPortAddresses[static_cast<std::size_t>(i)].irq));
    return table;
}();

// Any chip still in the slot is destroyed by the assignment, so callers must have taken it off the
// bus first.
void install(int index, std::unique_ptr<Uart8250> port)
{
    auto& slot = ports[static_cast<std::size_t>(index)];
    slot = std::move(port);
    raisedPorts = static_cast<uint8_t>(raisedPorts & ~(1u << index));
    slot->wireInterrupt(&raisedPorts, static_cast<uint8_t>(1u << index));
    AttachIoDevice(slot.get());
}

void removeAll(int drainMs, std::optional<std::chrono::steady_clock::time_point> endBegan)
{
    // The deadline is shared, not per port: with 5000 ms allowed and an end that began 2 s ago,
    // the first port may drain for 3000 ms, and later ones get only what it left, down to 0.
    auto deadline = endBegan.value_or(std::chrono::steady_clock::now()) + std::chrono::milliseconds(drainMs);
    for (auto& port : ports) {
        if (!port)
            continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Unplugging comes first because the chip's destructor neither drains the line nor removes
        // its idle descriptor; the bus then lets go of the chip while the pointer is still valid.
        port->unplug(left.count() > 0 ? static_cast<int>(left.count()) : 0);
        DetachIoDevice(port.get());
        port.reset();
    }
}

} // namespace

uint16_t SerialPortBase(int index) { return ComPortAddresses[static_cast<std::size_t>(index)].base; }

void SetSerialPortProblemShown(void (*show)(std::string_view message)) { showProblem = show; }

void ResetSerialPorts()
{
    removeAll(0, std::nullopt);
    ForgetInheritedLines();
    for (int i = 0; i < ComPortCount; ++i)
        install(i, std::make_unique<Uart8250>(SerialPortBase(i), [i] { return openLineOf(i); }));
    ConnectIrqOutputs(&raisedPorts, linesOfPorts.data());
    // The earlier registration is dropped first, so a repeated reset doesn't serve the ports twice
    // per point.
    if (pollId)
        RemoveServicePoll(pollId);
    pollId = AddServicedDevice(serviceAll);
    if (idlePreparationId)
        RemoveIdlePreparation(idlePreparationId);
    idlePreparationId = AddIdlePreparation(prepareAllForIdle);
}

void ShutdownSerialPorts(std::optional<std::chrono::steady_clock::time_point> endBegan)
{
    removeAll(ShutdownDrainMs, endBegan);
}

Uart8250& SerialPort(int index) { return *ports[static_cast<std::size_t>(index)]; }

bool HangUpControllingTerminalLines()
{
    bool any = false;
    for (auto& port : ports)
        if (port && port->line() && port->line()->isControllingTerminal()) {
            port->line()->hangUp();
            any = true;
        }
    return any;
}

void PlugSerialLine(int index, std::unique_ptr<host::HostLine> line)
{
    auto& port = ports[static_cast<std::size_t>(index)];
    if (port) {
        port->unplug(0);
        DetachIoDevice(port.get());
    }
    // std::function needs a copyable callable and a unique_ptr capture is not, hence the shared
    // holder. The opener moves the line out, which suffices because a chip runs its opener only
    // once.
    auto shared = std::make_shared<std::unique_ptr<host::HostLine>>(std::move(line));
    install(index, std::make_unique<Uart8250>(SerialPortBase(index), [shared] { return std::move(*shared); }));
}

} // namespace pc
