#include "dos/FossilAdapter.h"

#include "dos/FossilCalls.h"
#include "machine/Memory.h"
#include "dos/PolledPort.h"
#include "machine/Uart8250.h"
#include "machine/UartRegisters.h"

namespace dos {
namespace {

constexpr uint8_t FunctionRevision = 5;
constexpr uint8_t DriverRevision = 1;
constexpr uint8_t HighestFunction = 0x1B;
constexpr std::size_t InformationRecordSize = 19;
// What the chip holds of received bytes: its queue and its register.
constexpr uint16_t InputBufferBytes = static_cast<uint16_t>(pc::Uart8250::ReceiveQueueSize + 1);
constexpr uint16_t OutputBufferBytes = 1;
constexpr uint8_t DefaultLineCode = 0xE3;   // 9600, 8 data bits, no parity, 1 stop bit

constexpr std::array<uint32_t, 8> PublishedRates{19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

// Status bits of 03h: AH from the line status, AL from the modem status,
// bit 3 of AL always set.
constexpr uint8_t StatusLineBits = pc::uart::DataReady | pc::uart::OverrunError | pc::uart::HoldingEmpty | pc::uart::TransmitterIdle;
constexpr uint8_t StatusModemBits = pc::uart::ModemLineBits;
constexpr uint8_t StatusAlwaysSet = 0x08;

void putByte(uint16_t segment, uint16_t offset, uint8_t value)
{
    if (uint8_t* at = pc::MemoryAt(segment, offset))
        *at = value;
}

} // namespace

FossilAdapter::FossilAdapter(FossilAdapterSettings settings)
    : settings_(std::move(settings)), served_(settings_.ports)
{
    if (settings_.identification.size() > FossilIdentificationLimit)
        settings_.identification.resize(FossilIdentificationLimit);
    bnu_ = fossil::NamesBnu(settings_.identification);
    lineCode_.fill(DefaultLineCode);
    pc::StoreZeroEndedText(pc::ScratchSegment, FossilIdentificationOffset, settings_.identification);
}

uint32_t FossilAdapter::rateOf(uint8_t lineCode, bool marker) const
{
    uint8_t code = lineCode >> 5;
    if (bnu_) {
        if (marker && code == 3)
            return 57600;
        if (marker && code == 4)
            return 115200;
        return PublishedRates[code];
    }
    switch (code) {
    case 2: return 57600;
    case 3: return 76800;
    case 4: return 115200;
    default: return PublishedRates[code];
    }
}

void FossilAdapter::activate(uint16_t port)
{
    if (active_[port])
        return;
    polledport::RaiseDtrAndRts(port);
    active_[port] = true;
}

bool FossilAdapter::serve(pc::Registers& r)
{
    uint8_t function = r.ah();
    if (function == 0x1B) {
        // The driver's own record does not depend on a port.
        information(r);
        return true;
    }
    bool known = function <= 0x05 || function == 0x08 || function == 0x09 || function == 0x0A;
    uint16_t port = r.dx;
    if (!known || !served_.serves(port))
        return false;
    if (function != 0x05)
        activate(port);
    switch (function) {
    case 0x00: setLine(r, port); break;
    case 0x01: transmit(r, port); break;
    case 0x02: receive(r, port); break;
    case 0x03: status(r, port); break;
    case 0x04:
        r.ax = fossil::Signature;
        r.bx = static_cast<uint16_t>(FunctionRevision << 8 | HighestFunction);
        break;
    case 0x05: break;
    case 0x08: polledport::AwaitLineStatus(port, pc::uart::TransmitterIdle, polledport::Patience::WhileCarrier); break;
    case 0x09: break;   // output is on the line already
    case 0x0A: purgeInput(port); break;
    }
    return true;
}

void FossilAdapter::setLine(pc::Registers& r, uint16_t port)
{
    bool marker = r.bx == fossil::BnuRateMarker && r.cx == fossil::BnuRateMarker;
    lineCode_[port] = r.al();
    polledport::SetLine(port, rateOf(r.al(), marker), r.al());
    status(r, port);
}

// Waits for room as long as the caller is there; a byte that finds the
// caller gone is dropped.
void FossilAdapter::transmit(pc::Registers& r, uint16_t port)
{
    if (polledport::AwaitLineStatus(port, pc::uart::HoldingEmpty, polledport::Patience::WhileCarrier))
        polledport::WriteData(port, r.al());
    status(r, port);
}

// Waits for a byte as long as the caller is there; without one, 0.
void FossilAdapter::receive(pc::Registers& r, uint16_t port)
{
    uint8_t byte = 0;
    if (polledport::AwaitLineStatus(port, pc::uart::DataReady, polledport::Patience::WhileCarrier))
        byte = polledport::ReadData(port);
    r.setAh(0);
    r.setAl(byte);
}

void FossilAdapter::status(pc::Registers& r, uint16_t port)
{
    r.setAh(polledport::LineStatus(port) & StatusLineBits);
    r.setAl(static_cast<uint8_t>((polledport::ModemStatus(port) & StatusModemBits) | StatusAlwaysSet));
}

// Throws away what has arrived: as much as the chip holds, so that a
// caller typing on does not keep the call going.
void FossilAdapter::purgeInput(uint16_t port)
{
    for (uint16_t i = 0; i < InputBufferBytes && (polledport::LineStatus(port) & pc::uart::DataReady); ++i)
        polledport::ReadData(port);
}

void FossilAdapter::information(pc::Registers& r)
{
    uint8_t record[InformationRecordSize]{};
    auto putWord = [&record](std::size_t at, uint16_t value) {
        record[at] = static_cast<uint8_t>(value);
        record[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    uint16_t port = r.dx;
    putWord(0, InformationRecordSize);
    record[2] = FunctionRevision;
    record[3] = DriverRevision;
    putWord(4, FossilIdentificationOffset);
    putWord(6, pc::ScratchSegment);
    putWord(8, InputBufferBytes);
    putWord(10, InputBufferBytes);
    putWord(12, OutputBufferBytes);
    putWord(14, OutputBufferBytes);
    record[16] = pc::ScreenColumns;
    record[17] = pc::ScreenRows;
    record[18] = port < lineCode_.size() ? lineCode_[port] : DefaultLineCode;
    uint16_t count = static_cast<uint16_t>(std::min<std::size_t>(r.cx, InformationRecordSize));
    for (uint16_t i = 0; i < count; ++i)
        putByte(r.es, static_cast<uint16_t>(r.di + i), record[i]);
    r.ax = count;
}

} // namespace dos
