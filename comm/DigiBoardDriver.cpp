/*
 * Turns port operations into interrupt 14h calls on a DigiBoard driver and reads the answers from
 * the returned registers. DigiPort must be set before a port is used, since each call copies it
 * into DX. DigiSendChar and DigiCarrier both refresh DigiTransmitReady, so a sender polls
 * DigiCarrier until the flag is set and then sends one byte.
 */
#include "comm/DigiBoardDriver.h"

#include <array>

#include "dos/DigiBoardCalls.h"
#include "machine/Interrupts.h"
#include "machine/Memory.h"

uint16_t DigiPort = 0;
bool DigiTransmitReady = false;

namespace {

constexpr uint8_t SerialInterrupt = 0x14;

using namespace dos::digi;

constexpr uint8_t DataWaiting = 0x01;       // AH of 03h
constexpr uint8_t HoldingEmpty = 0x20;      // AH of 03h and 01h
constexpr uint8_t ReceiveErrors = 0x8E;     // AH of 02h: time-out, framing, parity, overrun
constexpr uint8_t CarrierDetect = 0x80;     // AL of 03h

constexpr std::array<const char*, 5> BoardNames{"COM/Xi", "MC/Xi", "PC/Xe", "PC/Xi", "PC/Xm"};

// Works on its own copy of the registers: AH and DX are overwritten, the others pass through, and
// the answer comes back in that copy.
pc::Registers call(uint8_t function, pc::Registers regs = {})
{
    regs.setAh(function);
    regs.dx = DigiPort;
    pc::Intr(SerialInterrupt, regs);
    return regs;
}

pc::Registers information(uint8_t query, pc::Registers regs = {})
{
    regs.setAl(query);
    return call(Information, regs);
}

std::string boardPart()
{
    pc::Registers regs;
    regs.bx = 0;
    pc::Registers answer = information(BoardQuery, regs);
    if (answer.ah() == NoAnswer)
        return {};
    uint8_t type = answer.al();
    // Types count from 1: 1 gives COM/Xi and 5 gives PC/Xm, while 0 or 6 is shown as its number.
    if (type >= 1 && type <= BoardNames.size())
        return BoardNames[type - 1];
    return std::to_string(type);
}

} // namespace

void DigiReset()
{
    DigiPort = 0;
    DigiTransmitReady = false;
}

std::string DigiBoardDescription()
{
    pc::Registers named = information(NameQuery);
    std::string name = pc::ZeroEndedText(named.es, named.bx, DigiNameLimit);

    std::string versionPart;
    std::string tail = " ";
    pc::Registers version = information(VersionQuery);
    if (version.ah() != NoAnswer) {
        versionPart = " Version[" + std::to_string(version.bx) + "] : ";
        tail = std::to_string(version.ax);
    }
    return name + versionPart + boardPart() + tail;
}

bool DigiOpen()
{
    bool ready = call(OpenPort).ah() != NoAnswer;
    pc::Registers option;
    option.setAl(0);
    call(PortOption, option);
    // Cleared so that the first byte waits until DigiCarrier has seen the holding register empty.
    DigiTransmitReady = false;
    return ready;
}

void DigiSetSpeed() { call(SetLine); }

void DigiSendChar(uint8_t byte)
{
    pc::Registers regs;
    regs.setAl(byte);
    DigiTransmitReady = call(Send, regs).ah() & HoldingEmpty;
}

bool DigiCharWaiting() { return call(Status).ah() & DataWaiting; }

// A byte that came with an error is dropped: the result stays 0.
uint8_t DigiReadChar()
{
    // Receive is asked only when a byte is waiting; a result of 0 may also be a received zero
    // byte.
    if (!(call(Status).ah() & DataWaiting))
        return 0;
    pc::Registers received = call(Receive);
    return (received.ah() & ReceiveErrors) ? 0 : received.al();
}

bool DigiCarrier()
{
    pc::Registers answer = call(Status);
    DigiTransmitReady = answer.ah() & HoldingEmpty;
    return answer.al() & CarrierDetect;
}

void DigiFlush() { call(FlushOutput); }
