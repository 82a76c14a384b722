#include "machine/Uart8250.h"

#include <poll.h>

#include <chrono>

#include "host/SignalWait.h"
#include "machine/PendingSignal.h"
#include "machine/DefinedPoints.h"
#include "machine/UartRegisters.h"
#include "machine/WorkCounters.h"

namespace pc {
namespace {

using namespace uart;

constexpr uint32_t ClockDivisorBase = 115200;

// A program that spins on the chip while the line takes no more output is
// given a pause after this many polls: the CPU goes back to Linux until the
// line drains.
constexpr int BusyPollsBeforePause = 8;
constexpr int BusyPauseMs = 3;
// The same for a program that spins waiting for clear-to-send.
constexpr int CtsLowReadsBeforePause = 16;
constexpr int CtsPauseMs = 2;
constexpr int CallerWaitSliceMs = 100;

uint8_t modemStatusBits(const host::ModemLines& lines)
{
    return static_cast<uint8_t>((lines.clearToSend ? ClearToSend : 0) | (lines.dataSetReady ? DataSetReady : 0) |
                                (lines.ringing ? RingIndicator : 0) | (lines.carrier ? CarrierDetect : 0));
}

char parityLetter(uint8_t lineControl)
{
    if (!(lineControl & ParityEnable))
        return 'N';
    bool even = lineControl & EvenParity;
    bool stick = lineControl & StickParity;
    if (stick)
        return even ? 'S' : 'M';
    return even ? 'E' : 'O';
}

CallerWaitHooks callerWait;

int millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

void SetCallerWaitHooks(CallerWaitHooks hooks) { callerWait = hooks; }

Uart8250::Uart8250(uint16_t base, LineOpener opener) : base_(base), opener_(std::move(opener)) {}

// The idle set is left to unplug: at the end of the process the set may be
// gone before the chips.
Uart8250::~Uart8250() = default;

bool Uart8250::claims(uint16_t port) const { return port >= base_ && port < base_ + 8; }

bool Uart8250::plugIn()
{
    line_ = opener_ ? opener_() : nullptr;
    plug_ = line_ ? Plug::Plugged : Plug::Absent;
    // DTR and RTS stay as the line was found until the program writes the
    // modem control register: a modem handed over with a caller on it must
    // not see DTR drop.
    if (line_) {
        setModemStatus(modemStatusBits(line_->modemLines()));
        line_->setNewsListener(MarkNews);
    }
    refreshOutputConditions();
    return line_ != nullptr;
}

// Only the reads that take something (a received byte, the transmitter's
// interrupt, modem status deltas) change what the chip raises, and the
// first access, which plugs the line in; the others leave the IRQ output
// as it is.
uint8_t Uart8250::readRegister(uint16_t port)
{
    if (plug_ != Plug::Plugged)
        return readUnplugged(port);
    uint8_t value;
    switch (port - base_) {
    case Data: {
        if (divisorLatch())
            return static_cast<uint8_t>(divisor_);
        bool wasReady = dataReady();
        value = readReceiver();
        if (!wasReady && !dataReady())
            return value;
        break;
    }
    case InterruptEnable:
        return divisorLatch() ? static_cast<uint8_t>(divisor_ >> 8) : interruptEnable_;
    case Identification:
        value = readIdentification();
        if (value != HoldingEmptyPending)
            return value;
        break;
    case LineControl:
        return lineControl_;
    case ModemControl:
        return modemControl_;
    case LineStatus:
        return readLineStatus();
    case ModemStatus:
        value = readModemStatus();
        if (!(value & ModemStatusChanges))
            return value;
        break;
    default:
        return scratch_;
    }
    refreshRaised();
    return value;
}

uint8_t Uart8250::readUnplugged(uint16_t port)
{
    uint8_t value = plugged() ? read(port) : 0xFF;
    refreshRaised();
    return value;
}

void Uart8250::writeRegister(uint16_t port, uint8_t value)
{
    if (!plugged())
        return;
    switch (port - base_) {
    case Data:
        if (divisorLatch())
            divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        else
            transmit(value);
        break;
    case InterruptEnable:
        if (divisorLatch())
            divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
        else
            setInterruptEnable(value & 0x0F);
        break;
    case LineControl:
        setLineControl(value);
        break;
    case ModemControl:
        setModemControl(value & 0x1F);
        break;
    case Scratch:
        scratch_ = value;
        break;
    default:
        break;   // FIFO control, and the status registers, take nothing
    }
}

void Uart8250::wireInterrupt(uint8_t* raised, uint8_t bit)
{
    wire_ = raised;
    wireBit_ = bit;
    refreshRaised();
}

uint8_t Uart8250::readReceiver()
{
    uint8_t value = receiver_;
    if (dataReady())
        ++workCounters.serialBytesReceived;
    conditions_ &= static_cast<uint8_t>(~ReceivedDataInterrupt);
    loadReceiver();
    return value;
}

uint8_t Uart8250::readIdentification()
{
    uint8_t value = pendingIdentification();
    if (value == HoldingEmptyPending)
        conditions_ &= static_cast<uint8_t>(~HoldingEmptyInterrupt);
    return value;
}

uint8_t Uart8250::readModemStatus()
{
    uint8_t value = modemStatus_;
    setModemStatus(modemStatus_ & ModemLineBits);
    // Only a program that waits for clear-to-send with the carrier up can
    // spin here for long; without carrier its wait ends by itself, and a
    // pause would only slow down what it does next (a line that hung up
    // reads CTS low too, and output to it is dropped byte after byte).
    bool waitingForCts = !(value & ClearToSend) && (value & CarrierDetect);
    if (waitingForCts && ++ctsLowReads_ >= CtsLowReadsBeforePause) {
        ctsLowReads_ = 0;
        ::poll(nullptr, 0, CtsPauseMs);
    } else if (!waitingForCts) {
        ctsLowReads_ = 0;
    }
    return value;
}

void Uart8250::setLineControl(uint8_t value)
{
    lineControl_ = value;
    refreshOutputConditions();
    if (!divisorLatch())
        applyFraming();
}

void Uart8250::applyFraming()
{
    host::LineFraming framing;
    framing.bitsPerSecond = divisor_ ? ClockDivisorBase / divisor_ : ClockDivisorBase;
    framing.dataBits = static_cast<uint8_t>((lineControl_ & WordLengthBits) + 5);
    framing.parity = parityLetter(lineControl_);
    framing.stopBits = (lineControl_ & TwoStopBits) ? 2 : 1;
    if (framingApplied_ && framing == framing_)
        return;
    framing_ = framing;
    framingApplied_ = true;
    line_->setFraming(framing);
}

void Uart8250::setModemControl(uint8_t value)
{
    uint8_t before = modemControl_;
    modemControl_ = value;
    refreshOutputConditions();
    if ((before ^ value) & (DataTerminalReady | RequestToSend))
        line_->setModemControl(value & DataTerminalReady, value & RequestToSend);
    if ((value & DataTerminalReady) && !(before & DataTerminalReady))
        waitForCaller();
}

// With DTR up a listening line answers: the first caller is waited for, a
// bounded time, so that a door started before its caller dials in finds
// the carrier up.
//
// The wait runs where the driver opens the port, with interrupts disabled,
// so no defined point ends it: a signal ends it here (the program then ends
// at the next point with interrupts enabled), and so does the hook that
// whoever built the board set (the sysop's F10).
void Uart8250::waitForCaller()
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CallerWaitMs);
    std::string awaited = line_->awaitedCaller();
    bool noticeShown = !awaited.empty() && callerWait.showNotice;
    if (noticeShown)
        callerWait.showNotice("Waiting for a caller on " + awaited + " ...");
    while (!line_->awaitCaller(CallerWaitSliceMs)) {
        if (host::SignalPending() || (callerWait.endWait && callerWait.endWait()))
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (noticeShown)
        callerWait.showNotice({});
    followModemLines();
}

void Uart8250::takeInput()
{
    std::size_t room = ReceiveQueueSize - receiveQueue_.size();
    inputHeldBack_ = room == 0;
    if (room == 0)
        return;
    uint8_t bytes[ReceiveQueueSize];
    std::size_t count = line_->receive(bytes, room);
    receiveQueue_.insert(receiveQueue_.end(), bytes, bytes + count);
}

void Uart8250::loadReceiver()
{
    if (dataReady() || receiveQueue_.empty())
        return;
    receiver_ = receiveQueue_.front();
    receiveQueue_.pop_front();
    conditions_ |= ReceivedDataInterrupt;
}

void Uart8250::followModemLines()
{
    uint8_t now = modemStatusBits(line_->modemLines());
    uint8_t before = modemStatus_ & ModemLineBits;
    uint8_t changed = now ^ before;
    uint8_t deltas = 0;
    if (changed & ClearToSend)
        deltas |= DeltaClearToSend;
    if (changed & DataSetReady)
        deltas |= DeltaDataSetReady;
    if ((changed & RingIndicator) && !(now & RingIndicator))
        deltas |= TrailingEdgeRing;
    if (changed & CarrierDetect)
        deltas |= DeltaCarrierDetect;
    setModemStatus(static_cast<uint8_t>(now | (modemStatus_ & ModemStatusChanges) | deltas));
}

void Uart8250::updateIdleDescriptor()
{
    int wanted = receiveQueue_.size() < ReceiveQueueSize ? line_->inputDescriptor() : -1;
    if (wanted == idleDescriptor_)
        return;
    if (idleDescriptor_ >= 0)
        RemoveIdleDescriptor(idleDescriptor_);
    if (wanted >= 0)
        AddIdleDescriptor(wanted);
    idleDescriptor_ = wanted;
}

void Uart8250::service()
{
    if (plug_ != Plug::Plugged)
        return;
    line_->takeNews();
    if (idleDescriptor_ >= 0) {
        if (TakeDescriptorWoke(idleDescriptor_))
            line_->inputReadable();
        else if (TakeDescriptorQuiet(idleDescriptor_))
            line_->inputQuiet();
    }
    takeInput();
    loadReceiver();
    pushTransmitter();
    line_->flush(holdingFull_);
    if (holdingFull_ && ++busyPolls_ >= BusyPollsBeforePause) {
        busyPolls_ = 0;
        line_->waitWritable(BusyPauseMs);
        pushTransmitter();
    }
    followModemLines();
    updateIdleDescriptor();
    refreshRaised();
}

void Uart8250::prepareForIdle()
{
    if (plug_ == Plug::Plugged)
        line_->flushBeforeWait();
}

void Uart8250::unplug(int drainMs)
{
    if (plug_ == Plug::Plugged) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(drainMs);
        line_->drain(drainMs);
        pushTransmitter();   // a byte held for want of room goes last
        line_->drain(millisecondsUntil(deadline));
    }
    if (idleDescriptor_ >= 0)
        RemoveIdleDescriptor(idleDescriptor_);
    idleDescriptor_ = -1;
    line_.reset();
    plug_ = Plug::Absent;
    refreshOutputConditions();
    refreshRaised();
}

} // namespace pc
