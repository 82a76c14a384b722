#include "dos/DigiBoardAdapter.h"

#include "machine/Memory.h"
#include "dos/SerialPortAccess.h"
#include "machine/UartRegisters.h"

namespace pc {
namespace {

constexpr uint8_t NoAnswer = 0xFF;
constexpr uint8_t TimedOut = 0x80;

bool isOwnFunction(uint8_t function)
{
    switch (function) {
    case 0x01: case 0x02: case 0x03: case 0x09: case 0x0C: case 0x11: case 0xF4:
        return true;
    default:
        return false;
    }
}

} // namespace

DigiBoardAdapter::DigiBoardAdapter(DigiBoardAdapterSettings settings)
    : settings_(std::move(settings)), served_(settings_.ports)
{
    if (settings_.name.size() > DigiBoardNameLimit)
        settings_.name.resize(DigiBoardNameLimit);
    StoreZeroEndedText(ScratchSegment, DigiBoardNameOffset, settings_.name);
}

bool DigiBoardAdapter::serve(Registers& r)
{
    uint8_t function = r.ah();
    if (function == 0x06) {
        // About the driver and the board, not about a port.
        information(r);
        return true;
    }
    uint16_t port = r.dx;
    if (!isOwnFunction(function) || !served_.serves(port))
        return false;
    switch (function) {
    case 0x0C:
        com::RaiseDtrAndRts(port);
        r.setAh(0);
        break;
    case 0x03:
        r.setAh(com::LineStatus(port));
        r.setAl(com::ModemStatus(port));
        break;
    case 0x01: send(r, port); break;
    case 0x02: receive(r, port); break;
    case 0x11:
        com::AwaitLineStatus(port, uart::TransmitterIdle, com::Patience::WhileCarrier);
        r.setAh(0);
        break;
    default:   // 09h, F4h
        r.setAh(0);
        break;
    }
    return true;
}

void DigiBoardAdapter::information(Registers& r)
{
    switch (r.al()) {
    case 0xFF:
        r.es = ScratchSegment;
        r.bx = DigiBoardNameOffset;
        r.setAh(0);
        break;
    case 0x01:
        if (settings_.version) {
            r.bx = settings_.version->bx;
            r.ax = settings_.version->ax;
        } else {
            r.setAh(NoAnswer);
        }
        break;
    case 0x02:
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
void DigiBoardAdapter::send(Registers& r, uint16_t port)
{
    if (!com::AwaitLineStatus(port, uart::HoldingEmpty, com::Patience::WhileCarrier)) {
        r.setAh(static_cast<uint8_t>(com::LineStatus(port) | TimedOut));
        return;
    }
    com::WriteData(port, r.al());
    r.setAh(com::LineStatus(port));
}

// Never waits: with nothing received the answer is a time-out.
void DigiBoardAdapter::receive(Registers& r, uint16_t port)
{
    uint8_t status = com::LineStatus(port);
    if (!(status & uart::DataReady)) {
        r.setAh(static_cast<uint8_t>(status | TimedOut));
        r.setAl(0);
        return;
    }
    r.setAl(com::ReadData(port));
    r.setAh(status & uart::ReceiveErrors);
}

} // namespace pc
