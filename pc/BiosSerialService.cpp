#include "pc/BiosSerialService.h"

#include <array>

#include "pc/SerialPortAccess.h"
#include "pc/UartRegisters.h"

namespace pc {
namespace {

constexpr uint8_t TimedOut = 0x80;
constexpr uint8_t UnknownFunction = 0xFF;

// Bits 7-5 of AL in function 00h.
constexpr std::array<uint32_t, 8> BiosRates{110, 150, 300, 600, 1200, 2400, 4800, 9600};

void answerStatus(Registers& r, uint16_t port)
{
    r.setAh(com::LineStatus(port));
    r.setAl(com::ModemStatus(port));
}

void initialise(Registers& r, uint16_t port)
{
    com::SetLine(port, BiosRates[r.al() >> 5], r.al());
    answerStatus(r, port);
}

// The BIOS raises DTR and RTS before it sends, and gives up after about a
// second of a full transmitter.
void send(Registers& r, uint16_t port)
{
    com::RaiseDtrAndRts(port);
    if (!com::AwaitLineStatus(port, uart::HoldingEmpty, com::Patience::BiosTimeout)) {
        r.setAh(static_cast<uint8_t>(com::LineStatus(port) | TimedOut));
        return;
    }
    com::WriteData(port, r.al());
    r.setAh(com::LineStatus(port));
}

void receive(Registers& r, uint16_t port)
{
    if (!com::AwaitLineStatus(port, uart::DataReady, com::Patience::BiosTimeout)) {
        r.setAh(static_cast<uint8_t>(com::LineStatus(port) | TimedOut));
        r.setAl(0);
        return;
    }
    uint8_t errors = com::LineStatus(port) & uart::ReceiveErrors;
    r.setAl(com::ReadData(port));
    r.setAh(errors);
}

} // namespace

void BiosSerialService(Registers& r)
{
    if (r.ah() > 0x03) {
        r.setAh(UnknownFunction);
        return;
    }
    uint16_t port = r.dx;
    if (!com::Present(port)) {
        r.setAh(TimedOut);
        r.setAl(0);
        return;
    }
    // A program that talks to the port only through this service (a FOSSIL
    // call with no FOSSIL loaded) never raises DTR before it asks for the
    // carrier: its first send, receive or status call opens a listening
    // line. Initialising alone does not: a program that sets the rate and
    // then gives up on the port must not wait for a caller first.
    if (r.ah() != 0x00)
        com::OpenIfAnsweringLine(port);
    switch (r.ah()) {
    case 0x00: initialise(r, port); break;
    case 0x01: send(r, port); break;
    case 0x02: receive(r, port); break;
    default: answerStatus(r, port); break;
    }
}

} // namespace pc
