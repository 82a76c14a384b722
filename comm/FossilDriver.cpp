#include "comm/FossilDriver.h"

#include "dos/FossilCalls.h"
#include "machine/Interrupts.h"
#include "machine/Memory.h"

uint16_t FossilPort = 0;

namespace {

constexpr uint8_t SerialInterrupt = 0x14;

enum FossilFunction : uint8_t {
    SetLine = 0x00,
    TransmitWithWait = 0x01,
    ReceiveWithWait = 0x02,
    RequestStatus = 0x03,
    Initialise = 0x04,
    Deinitialise = 0x05,
    FlushOutput = 0x08,
    PurgeOutput = 0x09,
    PurgeInput = 0x0A,
    DriverInformation = 0x1B,
};

constexpr uint8_t InputAvailable = 0x01;   // AH of 03h
constexpr uint8_t CarrierDetect = 0x80;    // AL of 03h
constexpr uint16_t IdentificationPointerOffset = 4;

// 8 data bits, 1 stop bit, no parity.
constexpr uint8_t LineFraming = 0x03;

pc::Registers call(uint8_t function, pc::Registers regs = {})
{
    regs.setAh(function);
    regs.dx = FossilPort;
    pc::Intr(SerialInterrupt, regs);
    return regs;
}

pc::Registers status() { return call(RequestStatus); }

uint8_t byteAt(uint16_t segment, uint16_t offset)
{
    const uint8_t* at = pc::MemoryAt(segment, offset);
    return at ? *at : 0;
}

uint16_t wordAt(uint16_t segment, uint16_t offset)
{
    return static_cast<uint16_t>(byteAt(segment, offset) | byteAt(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

// The codes both tables share: the classic rates up to 38400.
uint8_t classicRateCode(int32_t bps)
{
    switch (bps) {
    case 300: return 0x40;
    case 600: return 0x60;
    case 1200: return 0x80;
    case 2400: return 0xA0;
    case 4800: return 0xC0;
    case 9600: return 0xE0;
    default: break;
    }
    if (bps >= 19201 && bps <= 38400) return 0x20;
    return 0x00;
}

uint8_t ordinaryRateCode(int32_t bps)
{
    if (bps > 76800) return 0x80;
    if (bps >= 57601) return 0x60;
    if (bps >= 38401) return 0x40;
    return classicRateCode(bps);
}

// A BNU driver takes the rates above 38400 with its marker in BX and CX.
uint8_t bnuRateCode(int32_t bps, bool& marker)
{
    marker = bps > 38400;
    if (bps > 57600) return 0x80;
    if (bps >= 38401) return 0x60;
    return classicRateCode(bps);
}

} // namespace

void FossilReset() { FossilPort = 0; }

std::string FossilDriverName()
{
    // The record is cleared first: a driver that fills in nothing leaves a
    // null pointer, which names nothing.
    for (uint16_t i = 0; i < FossilInfoRecordSize; ++i)
        if (uint8_t* at = pc::MemoryAt(pc::ScratchSegment, static_cast<uint16_t>(FossilInfoRecordOffset + i)))
            *at = 0;
    pc::Registers regs;
    regs.cx = FossilInfoRecordSize;
    regs.es = pc::ScratchSegment;
    regs.di = FossilInfoRecordOffset;
    call(DriverInformation, regs);
    uint16_t textOffset = wordAt(pc::ScratchSegment, FossilInfoRecordOffset + IdentificationPointerOffset);
    uint16_t textSegment = wordAt(pc::ScratchSegment, FossilInfoRecordOffset + IdentificationPointerOffset + 2);
    return pc::ZeroEndedText(textSegment, textOffset, FossilNameLimit);
}

bool FossilOpen(bool extended)
{
    if (extended) {
        call(PurgeOutput);
        call(PurgeInput);
        return true;
    }
    call(Deinitialise);
    pc::Registers regs;
    regs.bx = 0;   // no break-flag address
    return call(Initialise, regs).ax == dos::fossil::Signature;
}

void FossilSetSpeed(int32_t bps, bool bnu)
{
    pc::Registers regs;
    bool marker = false;
    uint8_t rate = bnu ? bnuRateCode(bps, marker) : ordinaryRateCode(bps);
    regs.setAl(static_cast<uint8_t>(LineFraming | rate));
    if (marker)
        regs.bx = regs.cx = dos::fossil::BnuRateMarker;
    call(SetLine, regs);
}

void FossilSendChar(uint8_t byte)
{
    pc::Registers regs;
    regs.setAl(byte);
    call(TransmitWithWait, regs);
}

bool FossilCharWaiting() { return status().ah() & InputAvailable; }

// 02h waits for a byte: it is asked only when 03h said one is there.
uint8_t FossilReadChar()
{
    if (!(status().ah() & InputAvailable))
        return 0;
    return call(ReceiveWithWait).al();
}

bool FossilCarrier() { return status().al() & CarrierDetect; }
void FossilFlush() { call(FlushOutput); }
void FossilPurgeOutput() { call(PurgeOutput); }
void FossilClose() { call(Deinitialise); }
