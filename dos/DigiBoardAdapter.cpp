/*
 * Answers the driver's interrupt 14h calls by turning them into polled accesses to a COM port's
 * UART registers. serve sorts by AH first: the information call is answered from the settings,
 * while any other call must be one of the listed functions on a served port or is handed back with
 * false. Results travel in the caller's own registers. The constructor puts the name into scratch
 * memory, so a name query only has to return its address.
 */
#include "dos/DigiBoardAdapter.h"

#include "dos/DigiBoardCalls.h"
#include "machine/Memory.h"
#include "dos/PolledPort.h"
#include "machine/UartRegisters.h"

namespace dos {
namespace {

using namespace digi;

constexpr uint8_t TimedOut = 0x80;

bool isOwnFunction(uint8_t function)
{
    switch (function) {
    case Send: case Receive: case Status: case SetLine: case OpenPort: case FlushOutput: case PortOption:
        return true;
    default:
        return false;
    }
}

} // namespace

DigiBoardAdapter::DigiBoardAdapter(DigiBoardAdapterSettings settings)
    : settings_(std::move(settings)), served_(settings_.ports)
{
    // Cut before it is stored: a 300-character name keeps its first 255, which with an ending zero
    // fill 256 bytes from F200h.
    if (settings_.name.size() > DigiBoardNameLimit)
        settings_.name.resize(DigiBoardNameLimit);
    pc::StoreZeroEndedText(pc::ScratchSegment, DigiBoardNameOffset, settings_.name);
}

bool DigiBoardAdapter::serve(pc::Registers& r)
{
    uint8_t function = r.ah();
    if (function == Information) {
        // About the driver and the board, not about a port.
        information(r);
        return true;
    }
    uint16_t port = r.dx;
    // Decided before any register is changed, so a refused call reaches the driver below as the
    // program made it.
    if (!isOwnFunction(function) || !served_.serves(port))
        return false;
    switch (function) {
    case OpenPort:
        polledport::RaiseDtrAndRts(port);
        r.setAh(0);
        break;
    case Status:
        r.setAh(polledport::LineStatus(port));
        r.setAl(polledport::ModemStatus(port));
        break;
    case Send: send(r, port); break;
    case Receive: receive(r, port); break;
    case FlushOutput:
        // The result of the wait is not used: AH is 0 even when the carrier went before the output
        // was out.
        polledport::AwaitLineStatus(port, pc::uart::TransmitterIdle, polledport::Patience::WhileCarrier);
        r.setAh(0);
        break;
    default:   // SetLine, PortOption
        r.setAh(0);
        break;
    }
    return true;
}

void DigiBoardAdapter::information(pc::Registers& r)
{
    switch (r.al()) {
    case NameQuery:
        r.es = pc::ScratchSegment;
        r.bx = DigiBoardNameOffset;
        r.setAh(0);
        break;
    case VersionQuery:
        // AX is filled whole, so AH holds the upper half of the further number and no status; FFh
        // there would read as no answer.
        if (settings_.version) {
            r.bx = settings_.version->bx;
            r.ax = settings_.version->ax;
        } else {
            r.setAh(NoAnswer);
        }
        break;
    case BoardQuery:
        if (settings_.boardType) {
            r.setAl(*settings_.boardType);
            r.setAh(0);
        } else {
            r.setAh(NoAnswer);
        }
        break;
    default:
        r.setAh(NoAnswer);
        break;
    }
}

// Waits for room as long as the caller is there; a byte that finds the
// caller gone is dropped and the answer says time-out.
void DigiBoardAdapter::send(pc::Registers& r, uint16_t port)
{
    if (!polledport::AwaitLineStatus(port, pc::uart::HoldingEmpty, polledport::Patience::WhileCarrier)) {
        r.setAh(static_cast<uint8_t>(polledport::LineStatus(port) | TimedOut));
        return;
    }
    polledport::WriteData(port, r.al());
    r.setAh(polledport::LineStatus(port));
}

// Never waits: with nothing received the answer is a time-out.
void DigiBoardAdapter::receive(pc::Registers& r, uint16_t port)
{
    // Read once and kept, because reading a UART's line status clears its error bits; a second
    // read after the data could miss them.
    uint8_t status = polledport::LineStatus(port);
    if (!(status & pc::uart::DataReady)) {
        r.setAh(static_cast<uint8_t>(status | TimedOut));
        r.setAl(0);
        return;
    }
    r.setAl(polledport::ReadData(port));
    r.setAh(status & pc::uart::ReceiveErrors);
}

} // namespace dos
