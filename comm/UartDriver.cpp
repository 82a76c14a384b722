#include "comm/UartDriver.h"

#include <new>

#include "machine/Clock.h"
#include "machine/InterruptControllerPorts.h"
#include "machine/Interrupts.h"
#include "machine/IoBus.h"
#include "machine/UartRegisters.h"

std::array<UartPortAddress, UartPortCount> UartPortTable = UartDefaultPortTable;
std::array<UartPortRecord, UartPortCount> UartPortState;

namespace {

using namespace pc::uart;

// What the driver keeps enabled: received data, line status and modem status
// always; the transmitter interrupt only while output is queued.
constexpr uint8_t ReceiveAndStatusInterrupts = ReceivedDataInterrupt | LineStatusInterrupt | ModemStatusInterrupt;
constexpr uint8_t DtrRtsOut2 = DataTerminalReady | RequestToSend | Out2;

using namespace pc::pic;

// One entry of the handler serves at most this many events, so that it
// returns even from a chip that never stops asking.
constexpr int HandlerEventLimit = 65536;

// How long UartWaitSent waits for the handler to send the next byte.
constexpr uint32_t WaitSentPatienceHundredths = 300;
constexpr uint32_t HundredthsPerDay = 24u * 60u * 60u * 100u;

uint32_t hundredthsOfDay()
{
    pc::TimeOfDay now = pc::GetTime();
    return ((now.hour * 60u + now.minute) * 60u + now.second) * 100u + now.hundredths;
}

uint32_t hundredthsSince(uint32_t start)
{
    uint32_t now = hundredthsOfDay();
    return now >= start ? now - start : now + HundredthsPerDay - start;
}

std::array<pc::InterruptHandler, IrqLineCount> savedVectors{};
// The open ports in ascending order, as the handler scans them.
std::array<uint8_t, UartPortCount> openPorts{};
std::size_t openPortCount = 0;
uint8_t savedInterruptEnable = 0;
bool handlerOnSecond = false;

bool validPort(uint8_t port) { return port >= 1 && port <= UartPortCount; }
UartPortRecord& record(uint8_t port) { return UartPortState[port - 1]; }
uint16_t baseOf(uint8_t port) { return UartPortTable[port - 1].Base; }
uint8_t irqOf(uint8_t port) { return UartPortTable[port - 1].Irq; }
bool openPort(uint8_t port) { return validPort(port) && record(port).Open; }

// Inline at every use: each is a step of one byte's path.
[[gnu::always_inline]] inline uint8_t in(uint16_t base, uint16_t offset) { return pc::InPortAt(base, offset); }
[[gnu::always_inline]] inline void out(uint16_t base, uint16_t offset, uint8_t value)
{
    pc::OutPortAt(base, offset, value);
}

void clearPendingConditions(uint16_t base)
{
    in(base, ModemStatus);
    in(base, LineStatus);
    in(base, Data);
    in(base, Identification);
}

// The next slot of a ring of size slots (indices stay below size, so no
// division is needed to wrap).
uint16_t advance(uint16_t index, uint16_t size) { return index + 1u >= size ? 0 : static_cast<uint16_t>(index + 1); }

void purgeInput(UartPortRecord& port, uint16_t base)
{
    port.InWrite = port.InRead = 0;
    port.Status = static_cast<uint8_t>((port.Status & ~UartInputFull) | UartInputEmpty);
    clearPendingConditions(base);
}

void purgeOutput(UartPortRecord& port, uint16_t base)
{
    port.OutWrite = port.OutRead = 0;
    port.Status = static_cast<uint8_t>((port.Status & ~UartOutputFull) | UartOutputEmpty);
    in(base, Identification);
    in(base, ModemStatus);
    in(base, LineStatus);
}

void purge(uint8_t port, char which)
{
    char letter = static_cast<char>(which >= 'a' && which <= 'z' ? which - 'a' + 'A' : which);
    if (letter == 'I' || letter == 'B')
        purgeInput(record(port), baseOf(port));
    if (letter == 'O' || letter == 'B')
        purgeOutput(record(port), baseOf(port));
}

bool lineUsedByAnotherOpenPort(uint8_t port)
{
    for (uint8_t other = 1; other <= UartPortCount; ++other)
        if (other != port && record(other).Open && irqOf(other) == irqOf(port))
            return true;
    return false;
}

void unmaskLine(uint8_t irq)
{
    if (irq > 7) {
        pc::OutPort(FirstMaskPort, static_cast<uint8_t>(pc::InPort(FirstMaskPort) & ~CascadeMaskBit));
        pc::OutPort(SecondMaskPort, static_cast<uint8_t>(pc::InPort(SecondMaskPort) & ~(1u << (irq - 8))));
    } else {
        pc::OutPort(FirstMaskPort, static_cast<uint8_t>(pc::InPort(FirstMaskPort) & ~(1u << irq)));
    }
}

void maskLine(uint8_t irq)
{
    // The cascade stays open for the other lines of the second controller.
    if (irq > 7)
        pc::OutPort(SecondMaskPort, static_cast<uint8_t>(pc::InPort(SecondMaskPort) | (1u << (irq - 8))));
    else
        pc::OutPort(FirstMaskPort, static_cast<uint8_t>(pc::InPort(FirstMaskPort) | (1u << irq)));
}

// Writes the interrupt enable register once without and once more with the
// transmitter bit as it was: the chip raises a transmitter interrupt again
// if its holding register is empty.
void rearmTransmitter(uint16_t base)
{
    uint8_t enable = in(base, InterruptEnable);
    out(base, InterruptEnable, static_cast<uint8_t>(enable & ~HoldingEmptyInterrupt));
    out(base, InterruptEnable, enable);
}

// The transmitter interrupt is on exactly while output is queued.
[[gnu::always_inline]] inline void serveModemStatus(UartPortRecord& port, uint16_t base)
{
    in(base, ModemStatus);
    uint8_t enable = in(base, InterruptEnable);
    if (port.Status & UartOutputEmpty)
        enable = static_cast<uint8_t>(enable & ~HoldingEmptyInterrupt);
    else
        enable = static_cast<uint8_t>(enable | HoldingEmptyInterrupt);
    out(base, InterruptEnable, enable);
}

void serveReceivedData(UartPortRecord& port, uint16_t base)
{
    uint8_t byte = in(base, Data);
    port.Status = static_cast<uint8_t>(port.Status & ~UartInputEmpty);
    if (!(port.Status & UartInputFull)) {
        port.InWrite = advance(port.InWrite, port.InSize);
        port.InputBuffer[port.InWrite] = byte;
        if (port.InWrite == port.InRead)
            port.Status |= UartInputFull;
    }
    rearmTransmitter(base);
}

void serveHoldingEmpty(UartPortRecord& port, uint16_t base)
{
    if (!(port.Status & UartOutputEmpty)) {
        port.OutRead = advance(port.OutRead, port.OutSize);
        out(base, Data, port.OutputBuffer[port.OutRead]);
        if (port.OutRead == port.OutWrite)
            port.Status |= UartOutputEmpty;
    }
    port.Status = static_cast<uint8_t>(port.Status & ~UartOutputFull);
    serveModemStatus(port, base);
}

// The identification is read through bits 1-2 only: a 16550 whose FIFOs
// were left on by another program sets bits 6-7 (and bit 3 for a receive
// time-out) as well, and is then served as the plain chip would be.
void serve(UartPortRecord& port, uint16_t base, uint8_t identification)
{
    switch (identification & PendingConditionBits) {
    case LineStatusPending:
        in(base, LineStatus);
        rearmTransmitter(base);
        break;
    case ReceivedDataPending:
        serveReceivedData(port, base);
        break;
    case HoldingEmptyPending:
        serveHoldingEmpty(port, base);
        break;
    default:
        serveModemStatus(port, base);
        break;
    }
}

void noteOpenPorts()
{
    openPortCount = 0;
    for (uint8_t port = 1; port <= UartPortCount; ++port)
        if (record(port).Open)
            openPorts[openPortCount++] = port;
}

// One scan of the open ports in order; serves the first that asks.
bool serveOnePending()
{
    for (std::size_t i = 0; i < openPortCount; ++i) {
        uint8_t port = openPorts[i];
        uint16_t base = baseOf(port);
        uint8_t identification = in(base, Identification);
        if (!(identification & NoInterruptPending)) {
            serve(record(port), base, identification);
            return true;
        }
    }
    return false;
}

} // namespace

void UartInitialize()
{
    for (UartPortRecord& port : UartPortState)
        port = UartPortRecord{};
    UartPortTable = UartDefaultPortTable;
    savedVectors.fill(nullptr);
    savedInterruptEnable = 0;
    handlerOnSecond = false;
    noteOpenPorts();
}

uint16_t UartDivisorFor(int32_t speed)
{
    if (speed < 300)
        speed = 300;
    if (speed > 115200)
        speed = 115200;
    // 115200 / speed, halves rounded up.
    return static_cast<uint16_t>((2 * 115200 + speed) / (2 * speed));
}

uint8_t UartLineControlFor(uint8_t dataBits, char parity, uint8_t stopBits)
{
    uint8_t parityCode = 0x00;
    switch (parity) {
    case 'O': case 'o': parityCode = ParityEnable; break;
    case 'E': case 'e': parityCode = ParityEnable | EvenParity; break;
    case 'M': case 'm': parityCode = ParityEnable | StickParity; break;
    case 'S': case 's': parityCode = ParityEnable | EvenParity | StickParity; break;
    default: break;
    }
    uint8_t stopCode = stopBits == 2 ? TwoStopBits : 0x00;
    uint8_t dataCode = dataBits >= 5 && dataBits <= 8 ? static_cast<uint8_t>(dataBits - 5) : WordLengthBits;
    return static_cast<uint8_t>(parityCode + stopCode + dataCode);
}

bool UartOpen(uint8_t port, uint16_t inSize, uint16_t outSize)
{
    if (!validPort(port) || record(port).Open)
        return false;
    uint16_t base = baseOf(port);
    uint8_t irq = irqOf(port);
    // Refused here, before anything changes: a line outside the saved-vector
    // table or the timer's line 0; rings without room (the index steps are
    // taken modulo the size); and a chip that is not there (an empty bus
    // reads FFh, a value no UART gives for its interrupt identification).
    if (irq == 0 || irq >= IrqLineCount || inSize == 0 || outSize == 0)
        return false;
    if (pc::InPort(static_cast<uint16_t>(base + Identification)) == 0xFF)
        return false;
    std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[inSize]);
    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[outSize]);
    if (!input || !output)
        return false;

    handlerOnSecond = false;
    pc::DisableInterrupts();
    savedInterruptEnable = in(base, InterruptEnable);
    out(base, InterruptEnable, ReceiveAndStatusInterrupts);
    clearPendingConditions(base);

    uint8_t vector = VectorOfIrq(irq);
    if (pc::GetIntVec(vector) != &UartInterruptHandler) {
        savedVectors[irq] = pc::GetIntVec(vector);
        pc::SetIntVec(vector, &UartInterruptHandler);
        unmaskLine(irq);
    }
    // The handler must acknowledge the second controller whenever it serves
    // a line there, also when it was installed by an earlier open.
    if (irq > 7)
        handlerOnSecond = true;

    out(base, ModemControl, DtrRtsOut2);

    UartPortRecord& state = record(port);
    state.InSize = inSize;
    state.OutSize = outSize;
    state.InputBuffer = std::move(input);
    state.OutputBuffer = std::move(output);
    state.Open = true;
    noteOpenPorts();
    pc::EnableInterrupts();
    return true;
}

void UartSetLine(uint8_t port, int32_t speed, uint8_t dataBits, char parity, uint8_t stopBits)
{
    if (!openPort(port))
        return;
    uint16_t base = baseOf(port);
    pc::DisableInterrupts();
    uint16_t divisor = UartDivisorFor(speed);
    uint8_t lineControl = UartLineControlFor(dataBits, parity, stopBits);

    in(base, LineStatus);
    in(base, Data);
    out(base, LineControl, lineControl);
    out(base, LineControl, static_cast<uint8_t>(in(base, LineControl) | DivisorLatchAccess));
    out(base, Data, static_cast<uint8_t>(divisor & 0xFF));
    out(base, InterruptEnable, static_cast<uint8_t>(divisor >> 8));
    out(base, LineControl, static_cast<uint8_t>(in(base, LineControl) & ~DivisorLatchAccess));

    clearPendingConditions(base);
    out(base, ModemControl, DtrRtsOut2);
    purge(port, 'B');

    pc::OutPort(FirstCommandPort, NonSpecificEndOfInterrupt);
    if (irqOf(port) > 7)
        pc::OutPort(SecondCommandPort, NonSpecificEndOfInterrupt);
    pc::EnableInterrupts();
}

void UartClose(uint8_t port)
{
    if (!openPort(port))
        return;
    uint16_t base = baseOf(port);
    uint8_t irq = irqOf(port);
    UartPortRecord& state = record(port);
    pc::DisableInterrupts();
    out(base, InterruptEnable, savedInterruptEnable);
    state.Open = false;
    noteOpenPorts();
    if (!lineUsedByAnotherOpenPort(port)) {
        maskLine(irq);
        pc::SetIntVec(VectorOfIrq(irq), savedVectors[irq]);
    }
    clearPendingConditions(base);
    state.InputBuffer.reset();
    state.OutputBuffer.reset();
    pc::EnableInterrupts();
}

void UartCloseAll()
{
    for (uint8_t port = 1; port <= UartPortCount; ++port)
        if (record(port).Open)
            UartClose(port);
}

void UartPurge(uint8_t port, char which)
{
    if (!openPort(port))
        return;
    pc::DisableInterrupts();
    purge(port, which);
    pc::EnableInterrupts();
}

uint16_t UartBufferCount(uint8_t port)
{
    if (!openPort(port))
        return 0;
    const UartPortRecord& state = record(port);
    if (state.Status & UartInputFull)
        return 0;
    if (state.InWrite >= state.InRead)
        return static_cast<uint16_t>(state.InSize - (state.InWrite - state.InRead));
    return static_cast<uint16_t>(state.InRead - state.InWrite);
}

void UartWaitSent(uint8_t port)
{
    if (!openPort(port))
        return;
    uint16_t base = baseOf(port);
    const UartPortRecord& state = record(port);
    uint16_t lastSent = state.OutRead;
    uint32_t lastProgress = hundredthsOfDay();
    // Each register read is a point where the handler can run. Nobody takes
    // the rest once the carrier has dropped, nor when the handler has sent
    // nothing for a while (its interrupt line never fires: a wrong IRQ
    // setting): the wait then gives up instead of holding the end for ever.
    while (!(state.Status & UartOutputEmpty) || (in(base, InterruptEnable) & HoldingEmptyInterrupt)) {
        if (!UartCarrier(port))
            return;
        if (state.OutRead != lastSent) {
            lastSent = state.OutRead;
            lastProgress = hundredthsOfDay();
        } else if (hundredthsSince(lastProgress) >= WaitSentPatienceHundredths) {
            return;
        }
    }
}

bool UartCtsLow(uint8_t port)
{
    return validPort(port) && !(in(baseOf(port), ModemStatus) & ClearToSend);
}

bool UartTransmitterBusy(uint8_t port)
{
    return validPort(port) && !(in(baseOf(port), LineStatus) & HoldingEmpty);
}

bool UartCarrier(uint8_t port)
{
    return validPort(port) && (in(baseOf(port), ModemStatus) & CarrierDetect);
}

uint8_t UartReadChar(uint8_t port)
{
    UartPortRecord& state = record(port);
    pc::DisableInterrupts();
    if (state.Status & UartInputEmpty) {
        pc::EnableInterrupts();
        return 0;
    }
    state.InRead = advance(state.InRead, state.InSize);
    uint8_t byte = state.InputBuffer[state.InRead];
    state.Status = static_cast<uint8_t>(state.Status & ~UartInputFull);
    if (state.InRead == state.InWrite)
        state.Status |= UartInputEmpty;
    pc::EnableInterrupts();
    return byte;
}

void UartWriteChar(uint8_t port, uint8_t byte)
{
    UartPortRecord& state = record(port);
    // Enabling interrupts is a point where the handler can make room. A
    // line that lost its carrier takes nothing more: the byte is dropped.
    while (state.Status & UartOutputFull) {
        if (!UartCarrier(port))
            return;
        pc::EnableInterrupts();
    }
    pc::DisableInterrupts();
    state.OutWrite = advance(state.OutWrite, state.OutSize);
    state.OutputBuffer[state.OutWrite] = byte;
    if (state.OutWrite == state.OutRead)
        state.Status |= UartOutputFull;
    state.Status = static_cast<uint8_t>(state.Status & ~UartOutputEmpty);
    uint16_t base = baseOf(port);
    out(base, InterruptEnable, static_cast<uint8_t>(in(base, InterruptEnable) | HoldingEmptyInterrupt));
    pc::EnableInterrupts();
}

void UartInterruptHandler()
{
    // Every pending event of every open port is served before returning;
    // after each one the scan starts again from port 1.
    for (int served = 0; served < HandlerEventLimit && serveOnePending(); ++served) {
    }
    pc::OutPort(FirstCommandPort, NonSpecificEndOfInterrupt);
    if (handlerOnSecond)
        pc::OutPort(SecondCommandPort, NonSpecificEndOfInterrupt);
}
