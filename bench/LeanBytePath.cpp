/*
 * Sends a text byte by byte through an in-memory model of a PC serial port and draws the same
 * bytes on a modelled local screen. Each byte goes into the driver's output ring, and enabling the
 * transmit interrupt makes the modelled chip raise its line. The handler, called as a plain
 * function, then moves the byte from the ring to the chip, which collects it for the host
 * descriptor. Interrupts are looked for only after a port access or when the interrupt flag is
 * turned back on. Chip, controller, ring, screen and host batch are globals, so two sends must not
 * overlap.
 */
#include "bench/LeanBytePath.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "machine/UartRegisters.h"

namespace {

using namespace pc::uart;

constexpr uint16_t ComBase = 0x3F8;
constexpr int ComIrq = 4;
constexpr uint16_t CommandPort = 0x20;
constexpr uint16_t MaskPort = 0x21;
constexpr uint8_t EndOfInterrupt = 0x20;
constexpr uint8_t ComVector = 0x08 + ComIrq;
constexpr std::size_t HostWrite = 2048;
constexpr uint16_t RingSize = 2048;

// The host side of the line: bytes collected and written 2 KB at a time.
struct HostBatch {
    int fd = -1;
    // Bytes collected and not yet written; below HostWrite whenever take is entered, which keeps
    // its store in range.
    std::size_t count = 0;
    // Bytes the descriptor accepted since LeanBytePathSend last reset it; bytes dropped after an
    // error are not counted.
    std::size_t written = 0;
    uint8_t bytes[HostWrite];

    // Leaves the batch empty whatever happens. A short write goes on from done, EAGAIN waits up to
    // 100 ms for room and tries again, EINTR tries again at once, and another error drops the
    // rest.
    void writeOut()
    {
        std::size_t done = 0;
        while (done < count) {
            ssize_t put = ::write(fd, bytes + done, count - done);
            if (put > 0) {
                done += static_cast<std::size_t>(put);
            } else if (put < 0 && errno == EAGAIN) {
                pollfd entry{fd, POLLOUT, 0};
                ::poll(&entry, 1, 100);
            } else if (put < 0 && errno != EINTR) {
                break;
            }
        }
        written += done;
        count = 0;
    }
    void take(uint8_t byte)
    {
        bytes[count++] = byte;
        if (count == HostWrite)
            writeOut();
    }
};

HostBatch host;

// The 8250 as the driver sees it through its registers.
struct Chip {
    uint8_t interruptEnable = 0;
    uint8_t lineControl = 0x03;
    uint8_t modemControl = DataTerminalReady | RequestToSend | Out2;
    uint8_t modemStatus = ClearToSend | DataSetReady | CarrierDetect;
    uint8_t scratch = 0;
    bool holdingFull = false;
    // Latched when a byte leaves the holding register or when its interrupt is enabled, and
    // dropped once Identification has reported it.
    bool transmitterInterrupt = false;

    // With both causes pending the transmitter is reported first. A cause whose enable bit is off
    // stays latched but is not reported.
    uint8_t identification() const
    {
        if (transmitterInterrupt && (interruptEnable & HoldingEmptyInterrupt))
            return HoldingEmptyPending;
        if ((modemStatus & ModemStatusChanges) && (interruptEnable & ModemStatusInterrupt))
            return ModemStatusPending;
        return NoInterruptPending;
    }
    bool raised() const { return (modemControl & Out2) && identification() != NoInterruptPending; }

    uint8_t read(uint16_t offset)
    {
        switch (offset) {
        case InterruptEnable:
            return interruptEnable;
        case Identification: {
            // Reading the cause acknowledges a transmit interrupt, so the value is worked out
            // before the latch is dropped.
            uint8_t id = identification();
            if (id == HoldingEmptyPending)
                transmitterInterrupt = false;
            return id;
        }
        case LineControl:
            return lineControl;
        case ModemControl:
            return modemControl;
        case LineStatus:
            // The transmitter counts as idle only when no byte waits in the host batch.
            return holdingFull ? 0 : static_cast<uint8_t>(HoldingEmpty | (host.count == 0 ? TransmitterIdle : 0));
        case ModemStatus: {
            uint8_t value = modemStatus;
            // The read clears the change bits and with them the modem status interrupt; the line
            // states stay.
            modemStatus &= ModemLineBits;
            return value;
        }
        case Scratch:
            return scratch;
        default:
            return 0;   // nothing is received in this model
        }
    }

    void write(uint16_t offset, uint8_t value)
    {
        switch (offset) {
        case Data:
            host.take(value);   // the wire takes it at once: the register is empty again
            holdingFull = false;
            transmitterInterrupt = true;
            break;
        case InterruptEnable:
            interruptEnable = value & 0x0F;
            // Enabling the interrupt while the register is empty raises it at once. Sending starts
            // here: sendChar sets this bit and leaves the data write to the handler.
            if ((value & HoldingEmptyInterrupt) && !holdingFull)
                transmitterInterrupt = true;
            break;
        case LineControl:
            lineControl = value;
            break;
        case ModemControl:
            modemControl = value & 0x1F;
            break;
        case Scratch:
            scratch = value;
            break;
        default:
            break;
        }
    }
};

Chip chip;

// The first interrupt controller, with the chip on its line 4.
struct Controller {
    // A set bit blocks its line: 0xFF without bit 4 is 0xEF, so only the chip's line gets through.
    uint8_t mask = 0xFF & ~(1u << ComIrq);
    uint8_t inService = 0;

    bool deliverable() const
    {
        uint8_t requests = static_cast<uint8_t>((chip.raised() ? 1u << ComIrq : 0) & ~mask);
        if (requests == 0)
            return false;
        uint8_t line = static_cast<uint8_t>(requests & -requests);
        return inService == 0 || line < (inService & -inService);
    }
    // Clears the lowest bit in service: 0x10 & 0x0F leaves 0, and 0 stays 0.
    void endOfInterrupt() { inService &= static_cast<uint8_t>(inService - 1); }
};

Controller controller;

using Handler = void (*)();
Handler vectors[256];
bool interruptFlag = true;

// The interrupt entry: the line in service, the flag off while the handler runs.
void deliverInterrupts()
{
    // The handler's own port accesses come back here and return at once, because the flag is off.
    // The loop then looks again for a request raised meanwhile.
    while (interruptFlag && controller.deliverable()) {
        controller.inService |= 1u << ComIrq;
        interruptFlag = false;
        vectors[ComVector]();
        interruptFlag = true;
    }
}

// The four register accesses are inline, as a fast model of the work has them.
[[gnu::always_inline]] inline uint8_t inPort(uint16_t port)
{
    uint8_t value;
    if (port >= ComBase && port < ComBase + 8)
        value = chip.read(static_cast<uint16_t>(port - ComBase));
    else if (port == MaskPort)
        value = controller.mask;
    else
        value = 0xFF;
    // The value is already fetched, so a handler that runs now cannot change what the caller
    // reads.
    deliverInterrupts();
    return value;
}

[[gnu::always_inline]] inline void outPort(uint16_t port, uint8_t value)
{
    if (port >= ComBase && port < ComBase + 8)
        chip.write(static_cast<uint16_t>(port - ComBase), value);
    else if (port == CommandPort && value == EndOfInterrupt)
        controller.endOfInterrupt();
    else if (port == MaskPort)
        controller.mask = value;
    deliverInterrupts();
}

void enableInterrupts()
{
    interruptFlag = true;
    deliverInterrupts();
}

// The driver's port record and output ring.
constexpr uint8_t OutputEmpty = 0x04, OutputFull = 0x08, InputEmpty = 0x01;
struct Port {
    uint16_t base = ComBase;
    uint8_t status = OutputEmpty | InputEmpty;
    // Both indices move before the access, so they name the last byte taken and the last one
    // stored. Equal indices mean empty or full, and only the status bits tell which: from 0 and 0,
    // 2048 stores without a read bring outWrite back to 0 with every slot in use.
    uint16_t outRead = 0, outWrite = 0;
    uint8_t ring[RingSize];
};

Port port;

uint16_t advance(uint16_t index) { return static_cast<uint16_t>((index + 1) % RingSize); }
[[gnu::always_inline]] inline uint8_t in(uint16_t offset)
{
    return inPort(static_cast<uint16_t>(port.base + offset));
}
[[gnu::always_inline]] inline void out(uint16_t offset, uint8_t value)
{
    outPort(static_cast<uint16_t>(port.base + offset), value);
}

// Repeats until the chip reports no cause, sending at most one ring byte a pass, and only then
// ends the interrupt at the controller.
void handler()
{
    for (;;) {
        uint8_t id = in(Identification);
        if (id & NoInterruptPending)
            break;
        if ((id & PendingConditionBits) == HoldingEmptyPending) {
            if (!(port.status & OutputEmpty)) {
                port.outRead = advance(port.outRead);
                out(Data, port.ring[port.outRead]);
                if (port.outRead == port.outWrite)
                    port.status |= OutputEmpty;
            }
            port.status &= static_cast<uint8_t>(~OutputFull);
        }
        in(ModemStatus);
        uint8_t enable = in(InterruptEnable);
        // The transmit interrupt must go off with the last byte. Writing the bit while the
        // register is empty raises the interrupt again, so leaving it on with an empty ring would
        // keep this loop running for ever.
        enable = port.status & OutputEmpty ? static_cast<uint8_t>(enable & ~HoldingEmptyInterrupt)
                                           : static_cast<uint8_t>(enable | HoldingEmptyInterrupt);
        out(InterruptEnable, enable);
    }
    outPort(CommandPort, EndOfInterrupt);
}

// Queues one byte, which the handler normally sends before this returns. Without carrier the wait
// gives up and the byte is dropped.
void sendChar(uint8_t byte)
{
    while (!(in(ModemStatus) & ClearToSend) || !(in(LineStatus) & HoldingEmpty)) {
        if (!(in(ModemStatus) & CarrierDetect))
            return;
    }
    // Only the handler clears OutputFull, so this wait must come before the flag goes off.
    while (port.status & OutputFull)
        enableInterrupts();
    // The handler changes the same indices and status bits, so it is kept out until the byte is
    // stored and OutputEmpty is cleared.
    interruptFlag = false;
    port.outWrite = advance(port.outWrite);
    port.ring[port.outWrite] = byte;
    if (port.outWrite == port.outRead)
        port.status |= OutputFull;
    port.status &= static_cast<uint8_t>(~OutputEmpty);
    out(InterruptEnable, static_cast<uint8_t>(in(InterruptEnable) | HoldingEmptyInterrupt));
    enableInterrupts();
}

// The key test: a byte in the driver's input ring, or a key in the keyboard buffer.
uint8_t keyboardHead = 0, keyboardTail = 0;
// Nothing in this model fills either buffer, so the test costs its time but never ends a send.
bool keyPressed() { return !(port.status & InputEmpty) || keyboardHead != keyboardTail; }

// The local screen: an ANSI parser over an 80 by 25 text screen whose rows
// 1 to 24 are the window.
struct Screen {
    static constexpr int Columns = 80, Rows = 24;
    uint16_t cells[25][Columns];
    int column = 0, row = 0;
    uint8_t attribute = 0x07;
    enum class State : uint8_t { Text, Escape, Parameters } state = State::Text;
    int parameters[8];
    int count = 0;

    void clear()
    {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c)
                cells[r][c] = static_cast<uint16_t>(' ' | attribute << 8);
        column = row = 0;
    }
    // Keeps the column. On the last row the window moves up one row and the new bottom row is
    // blanked in the current attribute.
    void lineFeed()
    {
        if (row < Rows - 1) {
            ++row;
            return;
        }
        std::memmove(cells[0], cells[1], sizeof cells[0] * (Rows - 1));
        for (int c = 0; c < Columns; ++c)
            cells[Rows - 1][c] = static_cast<uint16_t>(' ' | attribute << 8);
    }
    // The wrap comes as soon as column 79 is filled, so column is a valid index for the next
    // glyph.
    void glyph(uint8_t c)
    {
        cells[row][column] = static_cast<uint16_t>(c | attribute << 8);
        if (++column == Columns) {
            column = 0;
            lineFeed();
        }
    }
    // A missing parameter and a zero both give the fallback: ESC[;5H goes to row 1, column 5,
    // stored as 0 and 4.
    int parameter(int i, int fallback) const { return i < count && parameters[i] ? parameters[i] : fallback; }
    // Applies the parameters in order. From 0x07, ESC[1;33m sets the bright bit for 0x0F, then
    // puts colour 6 in the low three bits for 0x0E. With no parameters the loop still runs once,
    // as a reset.
    void attributes()
    {
        static constexpr uint8_t pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        for (int i = 0; i < (count ? count : 1); ++i) {
            int p = i < count ? parameters[i] : 0;
            if (p == 0)
                attribute = 0x07;
            else if (p == 1)
                attribute |= 0x08;
            else if (p == 5)
                attribute |= 0x80;
            else if (p >= 30 && p <= 37)
                attribute = static_cast<uint8_t>((attribute & 0xF8) | pcColour[p - 30]);
            else if (p >= 40 && p <= 47)
                attribute = static_cast<uint8_t>((attribute & 0x8F) | pcColour[p - 40] << 4);
        }
    }
    void final(uint8_t c)
    {
        state = State::Text;
        switch (c) {
        case 'm': attributes(); break;
        case 'J': clear(); break;
        case 'K':
            for (int x = column; x < Columns; ++x)
                cells[row][x] = static_cast<uint16_t>(' ' | attribute << 8);
            break;
        case 'H': case 'f':
            row = parameter(0, 1) - 1;
            column = parameter(1, 1) - 1;
            row = row < Rows ? row : Rows - 1;
            column = column < Columns ? column : Columns - 1;
            break;
        case 'A': row = row - parameter(0, 1) < 0 ? 0 : row - parameter(0, 1); break;
        case 'B': row = row + parameter(0, 1) >= Rows ? Rows - 1 : row + parameter(0, 1); break;
        case 'C': column = column + parameter(0, 1) >= Columns ? Columns - 1 : column + parameter(0, 1); break;
        case 'D': column = column - parameter(0, 1) < 0 ? 0 : column - parameter(0, 1); break;
        default: break;
        }
    }
    void write(uint8_t c)
    {
        switch (state) {
        case State::Text:
            if (c == 27)
                state = State::Escape;
            else if (c == 13)
                column = 0;
            else if (c == 10)
                lineFeed();
            else
                glyph(c);
            return;
        case State::Escape:
            if (c == '[') {
                state = State::Parameters;
                count = 0;
                parameters[0] = 0;
            } else {
                // The escape began no sequence: it is drawn as a glyph and the byte is handled
                // again as text, so a second escape can still open a sequence.
                state = State::Text;
                glyph(27);
                write(c);
            }
            return;
        case State::Parameters:
            if (c >= '0' && c <= '9') {
                if (count == 0)
                    count = 1;
                parameters[count - 1] = parameters[count - 1] * 10 + (c - '0');
            } else if (c == ';') {
                if (count == 0)
                    count = 1;
                // Separators after the eighth parameter are ignored, which keeps the index inside
                // the array.
                if (count < 8)
                    parameters[count++] = 0;
            } else {
                final(c);
            }
            return;
        }
    }
};

Screen screen;

} // namespace

// Returns how many bytes the descriptor accepted, which an error makes smaller than the text. The
// screen is cleared, but its attribute and parser state carry over from the call before.
std::size_t LeanBytePathSend(std::string_view text, int fd)
{
    host.fd = fd;
    host.count = host.written = 0;
    vectors[ComVector] = handler;
    chip.interruptEnable = ReceivedDataInterrupt | LineStatusInterrupt | ModemStatusInterrupt;
    screen.clear();
    for (char c : text) {
        if (keyPressed())
            break;
        auto byte = static_cast<uint8_t>(c);
        sendChar(byte);
        screen.write(byte);
    }
    // Writes the part batch left at the end: 5000 bytes fill two batches of 2048 and leave 904 for
    // this call.
    host.writeOut();
    return host.written;
}
