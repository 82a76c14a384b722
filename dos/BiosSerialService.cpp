#include "dos/BiosSerialService.h"

#include <array>

#include "dos/PolledPort.h"
#include "machine/UartRegisters.h"

namespace dos {
namespace {

constexpr uint8_t TimedOut = 0x80;
constexpr uint8_t UnknownFunction = 0xFF;

// Bits 7-5 of AL in function 00h.
constexpr std::array<uint32_t, 8> BiosRates{110, 150, 300, 600, 1200, 2400, 4800, 9600};

void answerStatus(pc::Registers& r, uint16_t port)
{
    r.setAh(polledport::LineStatus(port));
    r.setAl(polledport::ModemStatus(port));
}

void initialise(pc::Registers& r, uint16_t port)
{
    polledport::SetLine(port, BiosRates[r.al() >> 5], r.al());
    answerStatus(r, port);
}

// The BIOS raises DTR and RTS before it sends, and gives up after about a
// second of a full transmitter.
void send(pc::Registers& r, uint16_t port)
{
    polledport::RaiseDtrAndRts(port);
    if (!polledport::AwaitLineStatus(port, pc::uart::HoldingEmpty, polledport::Patience::BiosTimeout)) {
        r.setAh(static_cast<uint8_t>(polledport::LineStatus(port) | TimedOut));
        return;
    }
    polledport::WriteData(port, r.al());
    r.setAh(polledport::LineStatus(port));
}

void receive(pc::Registers& r, uint16_t port)
{
    if (!polledport::AwaitLineStatus(port, pc::uart::DataReady, polledport::Patience::BiosTimeout)) {
        r.setAh(static_cast<uint8_t>(polledport::LineStatus(port) | TimedOut));
        r.setAl(0);
        return;
    }
    uint8_t errors = polledport::LineStatus(port) & pc::uart::ReceiveErrors;
    r.setAl(polledport::ReadData(port));
    r.setAh(errors);
}

} // namespace

void BiosSerialService(pc::Registers& r)
{
    if (r.ah() > 0x03) {
        r.setAh(UnknownFunction);
        return;
    }
    uint16_t port = r.dx;
    if (!polledport::Present(port)) {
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
        polledport::OpenIfAnsweringLine(port);
    switch (r.ah()) {
    case 0x00: initialise(r, port); break;
    case 0x01: send(r, port); break;
    case 0x02: receive(r, port); break;
    default: answerStatus(r, port); break;
    }
}

} // namespace dos
