/*
 * Gives the serial drivers their access to a COM port's UART: each operation turns the port number
 * into a register address and reads or writes it over the I/O bus. Only the questions about a
 * waiting caller and about held output go to the host line behind the chip. ServedPorts decides
 * whether a port may be touched at all; the other functions do not check the number.
 */
#include "dos/PolledPort.h"

#include "machine/Clock.h"
#include "machine/IoBus.h"
#include "machine/PendingSignal.h"
#include "machine/SerialBoard.h"
#include "machine/DefinedPoints.h"
#include "machine/UartRegisters.h"

namespace dos::polledport {
namespace {

using pc::uart::Register;
using pc::uart::Data;
using pc::uart::InterruptEnable;
using pc::uart::LineControl;
using pc::uart::ModemControl;
using pc::uart::Scratch;

constexpr uint8_t DtrAndRts = pc::uart::DataTerminalReady | pc::uart::RequestToSend;
constexpr uint32_t DivisorClock = 115200;
constexpr uint64_t BiosTimeoutMs = 1000;
constexpr int PollPauseMs = 1;
// Written to the scratch register and read back: an absent chip reads FFh.
constexpr uint8_t ProbeValue = 0x5A;

// A wait while carrier gives up after this long without the line taking
// any output.
constexpr uint64_t StalledLineMs = 3000;

uint16_t reg(uint16_t port, Register r) { return static_cast<uint16_t>(pc::SerialPortBase(port) + r); }

} // namespace

bool Present(uint16_t port)
{
    if (port >= pc::ComPortCount)
        return false;
    pc::OutPort(reg(port, Scratch), ProbeValue);
    return pc::InPort(reg(port, Scratch)) == ProbeValue;
}

bool ServedPorts::serves(uint16_t port)
{
    if (port >= named_.size() || !named_[port])
        return false;
    // Once the chip has answered, its scratch register is not written again by later calls.
    if (!present_[port])
        present_[port] = Present(port);
    return present_[port];
}

uint8_t LineStatus(uint16_t port) { return pc::InPort(reg(port, pc::uart::LineStatus)); }
uint8_t ModemStatus(uint16_t port) { return pc::InPort(reg(port, pc::uart::ModemStatus)); }
bool Carrier(uint16_t port) { return ModemStatus(port) & pc::uart::CarrierDetect; }
uint8_t ReadData(uint16_t port) { return pc::InPort(reg(port, Data)); }
void WriteData(uint16_t port, uint8_t byte) { pc::OutPort(reg(port, Data), byte); }

void RaiseDtrAndRts(uint16_t port)
{
    uint8_t control = pc::InPort(reg(port, ModemControl));
    // Written only when one of the two is down, so repeated calls leave the register alone.
    if ((control & DtrAndRts) != DtrAndRts)
        pc::OutPort(reg(port, ModemControl), static_cast<uint8_t>(control | DtrAndRts));
}

void OpenIfAnsweringLine(uint16_t port)
{
    host::HostLine* line = pc::SerialPort(port).line();
    if (line && !line->awaitedCaller().empty())
        RaiseDtrAndRts(port);
}

void SetLine(uint16_t port, uint32_t bps, uint8_t framing)
{
    // The FOSSIL passes its whole line code, rate bits included: E3h becomes 03h. Left in, bit 7
    // would keep the divisor latch selected after the last write.
    framing &= 0x1F;
    if (bps != 0) {
        // Rounded up, so the rate is not exceeded: 9600 gives 12, and 76800 gives 2, which is
        // 57600. Only a rate of 1 needs the cap below.
        uint32_t divisor = (DivisorClock + bps - 1) / bps;
        if (divisor > 0xFFFF)
            divisor = 0xFFFF;
        // With the latch bit set, the next two writes reach the divisor's low and high bytes; the
        // final write clears the bit and makes them the data and interrupt enable registers again.
        pc::OutPort(reg(port, LineControl), static_cast<uint8_t>(pc::uart::DivisorLatchAccess | framing));
        pc::OutPort(reg(port, Data), static_cast<uint8_t>(divisor));
        pc::OutPort(reg(port, InterruptEnable), static_cast<uint8_t>(divisor >> 8));
    }
    pc::OutPort(reg(port, LineControl), framing);
}

namespace {

// Output the port's line still holds; it changes while the line takes it.
std::size_t heldOutput(uint16_t port)
{
    host::HostLine* line = pc::SerialPort(port).line();
    return line ? line->pendingOutput() : 0;
}

} // namespace

bool AwaitLineStatus(uint16_t port, uint8_t bits, Patience patience)
{
    uint64_t deadline = pc::MonotonicMs() + BiosTimeoutMs;
    std::size_t held = heldOutput(port);
    uint64_t lastProgress = pc::MonotonicMs();
    for (;;) {
        // Tested before patience, so a bit already set succeeds even when carrier is gone.
        if (LineStatus(port) & bits)
            return true;
        if (patience == Patience::WhileCarrier) {
            // Also given up when the line has taken nothing for a while: a
            // caller who stopped reading must not hold the end for ever.
            if (std::size_t now = heldOutput(port); now != held) {
                // Any change restarts the 3000 ms: if the held amount last changes at 2000 ms, the
                // wait ends at about 5000 ms.
                held = now;
                lastProgress = pc::MonotonicMs();
            }
            if (!Carrier(port) || pc::MonotonicMs() - lastProgress >= StalledLineMs)
                return false;
        } else if (pc::MonotonicMs() >= deadline) {
            return false;
        }
        pc::CheckPendingSignal();
        pc::IdleWait(PollPauseMs);
    }
}

} // namespace dos::polledport
