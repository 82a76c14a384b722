/*
 * Sends each port operation to the driver named by PortDriverKind. A driver is selected first,
 * then PortOpen records the port and translates its number for the resident drivers, and the later
 * operations work on that state. Sending on the internal and DigiBoard paths waits in a loop here
 * that ends when the carrier drops, while the FOSSIL path leaves the waiting to its driver.
 */
#include "comm/PortLayer.h"

#include "comm/DigiBoardDriver.h"
#include "comm/FossilDriver.h"
#include "comm/UartDriver.h"
#include "dos/FossilCalls.h"
#include "dos/ShortText.h"

PortDriver PortDriverKind = PortDriver::Internal;
uint8_t PortNumber = 1;
bool PortReady = false;
bool BnuFossil = false;
uint16_t InputBufferSize = 2048;
uint16_t OutputBufferSize = 2048;

namespace {

const bool* extendedFossil = nullptr;

// Reads through the pointer each time, so a later change of the session's choice is seen; with no
// pointer named the answer is false.
bool usingExtendedFossil() { return extendedFossil && *extendedFossil; }

// Ports count from 1 here and from 0 in the resident drivers: COM1 becomes 0, COM4 becomes 3.
uint16_t driverPort(uint8_t port) { return static_cast<uint16_t>(port - 1); }

// The internal path's only output flow control: before each byte, wait for
// clear-to-send and an empty holding register, as long as carrier stays.
void internalSendChar(uint8_t byte)
{
    while (UartCtsLow(PortNumber) || UartTransmitterBusy(PortNumber)) {
        if (!PortCarrier())
            return;
    }
    UartWriteChar(PortNumber, byte);
}

void digiSendChar(uint8_t byte)
{
    // PortCarrier does two jobs here: through DigiCarrier it also refreshes DigiTransmitReady,
    // without which this loop could not see the driver become ready. If the carrier is gone the
    // byte is dropped.
    while (!DigiTransmitReady) {
        if (!PortCarrier())
            return;
    }
    DigiSendChar(byte);
}

} // namespace

void PortReadExtendedFossilFrom(const bool* extended) { extendedFossil = extended; }

void PortLayerReset()
{
    PortDriverKind = PortDriver::Internal;
    PortNumber = 1;
    InputBufferSize = 2048;
    OutputBufferSize = 2048;
    PortReady = false;
    BnuFossil = false;
    FossilReset();
    DigiReset();
}

void PortSelectInternal() { PortDriverKind = PortDriver::Internal; }

void PortSelectFossil(std::string& name)
{
    PortDriverKind = PortDriver::Fossil;
    name = dos::ShortText(FossilDriverName());
    // Kept for PortSetSpeed, which needs it to choose the rate codes; it stays set until
    // PortLayerReset.
    if (dos::fossil::NamesBnu(name))
        BnuFossil = true;
}

void PortSelectDigiBoard(std::string& text)
{
    PortDriverKind = PortDriver::DigiBoard;
    text = dos::ShortText(DigiBoardDescription());
}

void PortOpen(uint8_t port)
{
    PortNumber = port;
    switch (PortDriverKind) {
    case PortDriver::Fossil:
        FossilPort = driverPort(port);
        PortReady = FossilOpen(usingExtendedFossil());
        break;
    case PortDriver::Internal:
        // UartOpen refuses a port that is already open, so reopening the same port depends on this
        // close. The buffer sizes are read on the next line, so they must be set before the open.
        UartCloseAll();
        PortReady = UartOpen(port, InputBufferSize, OutputBufferSize);
        break;
    case PortDriver::DigiBoard:
        DigiPort = driverPort(port);
        PortReady = DigiOpen();
        break;
    }
}

void PortSetSpeed(int32_t bps)
{
    switch (PortDriverKind) {
    case PortDriver::Fossil:
        if (!usingExtendedFossil())
            FossilSetSpeed(bps, BnuFossil);
        break;
    case PortDriver::Internal:
        UartSetLine(PortNumber, bps, 8, 'N', 1);
        break;
    case PortDriver::DigiBoard:
        DigiSetSpeed();
        break;
    }
}

void PortSendChar(uint8_t byte)
{
    switch (PortDriverKind) {
    case PortDriver::Fossil: FossilSendChar(byte); break;
    case PortDriver::Internal: internalSendChar(byte); break;
    case PortDriver::DigiBoard: digiSendChar(byte); break;
    }
}

bool PortCharWaiting()
{
    switch (PortDriverKind) {
    case PortDriver::Fossil: return FossilCharWaiting();
    // UartBufferCount gives the free room, not the bytes held: with a 2048-byte buffer, 2048 means
    // empty and 2047 means one byte waiting. InputBufferSize must therefore keep the value it had
    // at the open.
    case PortDriver::Internal: return UartBufferCount(PortNumber) != InputBufferSize;
    case PortDriver::DigiBoard: return DigiCharWaiting();
    }
    return false;
}

uint8_t PortReadChar()
{
    switch (PortDriverKind) {
    case PortDriver::Fossil: return FossilReadChar();
    case PortDriver::Internal: return UartReadChar(PortNumber);
    case PortDriver::DigiBoard: return DigiReadChar();
    }
    return 0;
}

bool PortCarrier()
{
    switch (PortDriverKind) {
    case PortDriver::Fossil: return FossilCarrier();
    case PortDriver::Internal: return UartCarrier(PortNumber);
    case PortDriver::DigiBoard: return DigiCarrier();
    }
    return false;
}

void PortFlush()
{
    switch (PortDriverKind) {
    case PortDriver::Fossil: FossilFlush(); break;
    // This wait can end with output still queued: it gives up when the carrier drops or when no
    // byte has left for three seconds.
    case PortDriver::Internal: UartWaitSent(PortNumber); break;
    case PortDriver::DigiBoard: DigiFlush(); break;
    }
}

void PortPurgeOutput()
{
    switch (PortDriverKind) {
    case PortDriver::Fossil: FossilPurgeOutput(); break;
    case PortDriver::Internal: UartPurge(PortNumber, 'O'); break;
    case PortDriver::DigiBoard: DigiFlush(); break;
    }
}

void PortClose(uint8_t port)
{
    switch (PortDriverKind) {
    // The FOSSIL is closed on FossilPort, as set by the last PortOpen; only the internal driver
    // uses the port argument.
    case PortDriver::Fossil: FossilClose(); break;
    case PortDriver::Internal: UartClose(port); break;
    case PortDriver::DigiBoard: break;
    }
}

void PortGetAddresses(std::array<uint16_t, 4>& base, std::array<uint8_t, 4>& irq)
{
    for (std::size_t i = 0; i < UartDefaultPortTable.size(); ++i) {
        base[i] = UartDefaultPortTable[i].Base;
        irq[i] = UartDefaultPortTable[i].Irq;
    }
}

void PortSetAddresses(const std::array<uint16_t, 4>& base, const std::array<uint8_t, 4>& irq)
{
    // Replaces the live table, which the internal driver consults at every register access. Change
    // it only while its ports are closed, or UartClose would restore the wrong chip and interrupt
    // line.
    for (std::size_t i = 0; i < UartPortTable.size(); ++i)
        UartPortTable[i] = UartPortAddress{base[i], irq[i]};
}
