#pragma once
// An 8250/16450 UART on the I/O bus, with whatever host line its wire is
// plugged into.
//
// Registers (offsets from the base): 0 receive buffer / transmit holding
// (divisor low while DLAB), 1 interrupt enable (divisor high while DLAB),
// 2 interrupt identification (writes, the FIFO control of later chips, are
// ignored: this chip has no FIFO), 3 line control, 4 modem control, 5 line
// status, 6 modem status, 7 scratch.
//
// The wire is faster than any program: a byte written to the transmit
// holding register goes to the line's output batch at once, so the
// register is empty again, unless the line takes no more; then it stays
// full (transmitter busy) until the line drains. Received bytes wait in a
// small queue behind the receive buffer, read from the line only as far as
// the queue has room, so nothing is ever overrun or lost here. The
// loopback mode of the modem control register is not modelled. Every
// received byte a program takes is counted in machine/WorkCounters.h.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "host/HostLine.h"
#include "machine/DefinedPoints.h"
#include "machine/IoDevice.h"
#include "machine/UartRegisters.h"

namespace pc {

class Uart8250 final : public IoDevice {
public:
    // Opens the line the port is plugged into; called at the first
    // register access. Null means there is no usable line: the chip is then
    // absent (its ports read FFh).
    using LineOpener = std::function<std::unique_ptr<host::HostLine>()>;

    Uart8250(uint16_t base, LineOpener opener);
    ~Uart8250() override;
    Uart8250(const Uart8250&) = delete;
    Uart8250& operator=(const Uart8250&) = delete;

    bool claims(uint16_t port) const override;
    // The registers one byte's path uses are answered here, inline where
    // the port bus reaches the chip; the others in readRegister and write.
    [[gnu::always_inline]] uint8_t read(uint16_t port) override { return readAt(static_cast<uint16_t>(port - base_)); }
    [[gnu::always_inline]] void write(uint16_t port, uint8_t value) override
    {
        writeAt(static_cast<uint16_t>(port - base_), value);
    }
    // The same by the register's offset from the base: where the offset is
    // known when the program is built (a driver's register), the register
    // is chosen then, with no switch at run time.
    [[gnu::always_inline]] uint8_t readAt(uint16_t offset)
    {
        if (registersLive_) {
            switch (offset) {
            case uart::InterruptEnable:
                return interruptEnable_;
            case uart::Identification:
                if (uint8_t value = pendingIdentification(); value != uart::HoldingEmptyPending)
                    return value;
                conditions_ &= static_cast<uint8_t>(~uart::HoldingEmptyInterrupt);
                refreshIrqOutput();
                return uart::HoldingEmptyPending;
            case uart::ModemStatus:
                // Clear-to-send up and nothing changed: nothing to take, nothing to pause for.
                if ((modemStatus_ & (uart::ClearToSend | uart::ModemStatusChanges)) == uart::ClearToSend) {
                    ctsLowReads_ = 0;
                    return modemStatus_;
                }
                break;
            case uart::LineStatus:
                return readLineStatus();
            default:
                break;
            }
        }
        return readRegister(static_cast<uint16_t>(base_ + offset));
    }
    [[gnu::always_inline]] void writeAt(uint16_t offset, uint8_t value)
    {
        if (registersLive_) {
            switch (offset) {
            case uart::Data:
                transmit(value);
                refreshIrqOutput();
                return;
            case uart::InterruptEnable:
                setInterruptEnable(value & 0x0F);
                refreshIrqOutput();
                return;
            default:
                break;
            }
        }
        writeRegister(static_cast<uint16_t>(base_ + offset), value);
        refreshRaised();
    }

    // At the defined points: takes what the line received, hands output
    // to it, follows its modem lines.
    void service();
    // True when service has something to do at an access point: the line
    // has news, a byte waits for room on it, or the receive queue was full
    // when the line was last read (the line may hold more).
    bool wantsService() const { return plug_ == Plug::Plugged && (holdingFull_ || inputHeldBack_ || line_->hasNews()); }

    // Just before the machine idles: the output batch goes out now.
    void prepareForIdle();

    // The IRQ output: OUT2 is on and an enabled condition is pending. Kept
    // up to date by every register access and service, since it is asked
    // at every defined point.
    bool interruptRaised() const { return raised_; }
    // The board's wiring of the IRQ output: the chip keeps bit set in
    // *raised exactly while its output is up.
    void wireInterrupt(uint8_t* raised, uint8_t bit);

    // At the end of a program: output still batched goes out (waiting at
    // most drainMs in all), then the line is closed.
    void unplug(int drainMs);

    uint16_t base() const { return base_; }
    host::HostLine* line() const { return line_.get(); }

    // Bytes received from the line and waiting behind the receive buffer.
    static constexpr std::size_t ReceiveQueueSize = 64;
    // How long DTR going up waits for a listening line's caller.
    static constexpr int CallerWaitMs = 60000;

private:
    enum class Plug { NotYet, Plugged, Absent };

    // The line is opened at the first register access.
    bool plugged() { return plug_ == Plug::Plugged || (plug_ == Plug::NotYet && plugIn()); }
    bool plugIn();
    uint8_t readRegister(uint16_t port);
    uint8_t readUnplugged(uint16_t port);
    void writeRegister(uint16_t port, uint8_t value);
    // After every register access that may change it and every service:
    // the IRQ output, and news for the next access point while it is
    // raised, a byte waits for room, or the line has news.
    void refreshRaised()
    {
        refreshIrqOutput();
        if (wantsService())
            MarkNews();
    }
    // The IRQ output alone, for the registers one byte's path uses: they
    // change what is pending, never what the line or the queue need (a byte
    // left in the holding register marks its news where it is left).
    [[gnu::always_inline]] void refreshIrqOutput()
    {
        raised_ = (outputConditions_ & conditions_) != 0;
        *wire_ = static_cast<uint8_t>(raised_ ? *wire_ | wireBit_ : *wire_ & ~wireBit_);
        if (raised_)
            MarkInterruptRaised();
    }
    // What reaches the IRQ output: the enabled conditions while the line is
    // plugged in and OUT2 is on, none otherwise. After a change of the plug,
    // OUT2 or the divisor latch.
    void refreshOutputConditions()
    {
        outputOpen_ = plug_ == Plug::Plugged && (modemControl_ & uart::Out2);
        outputConditions_ = outputOpen_ ? interruptEnable_ : 0;
        registersLive_ = plug_ == Plug::Plugged && !divisorLatch();
    }
    // The modem status interrupt's condition follows the delta bits.
    void setModemStatus(uint8_t value)
    {
        modemStatus_ = value;
        conditions_ = static_cast<uint8_t>((value & uart::ModemStatusChanges) ? conditions_ | uart::ModemStatusInterrupt
                                                                             : conditions_ & ~uart::ModemStatusInterrupt);
    }
    bool dataReady() const { return conditions_ & uart::ReceivedDataInterrupt; }
    bool divisorLatch() const { return (lineControl_ & uart::DivisorLatchAccess) != 0; }
    [[gnu::always_inline]] uint8_t pendingIdentification() const
    {
        // Line status errors never arise: the wire neither overruns nor garbles.
        uint8_t active = interruptEnable_ & conditions_;
        if (active & uart::ReceivedDataInterrupt)
            return uart::ReceivedDataPending;
        if (active & uart::HoldingEmptyInterrupt)
            return uart::HoldingEmptyPending;
        if (active & uart::ModemStatusInterrupt)
            return uart::ModemStatusPending;
        return uart::NoInterruptPending;
    }
    uint8_t readReceiver();
    uint8_t readIdentification();
    [[gnu::always_inline]] uint8_t readLineStatus()
    {
        uint8_t status = 0;
        if (dataReady())
            status |= uart::DataReady;
        if (!holdingFull_) {
            status |= uart::HoldingEmpty;
            if (line_->outputEmpty())
                status |= uart::TransmitterIdle;
        }
        return status;
    }
    uint8_t readModemStatus();
    [[gnu::always_inline]] void transmit(uint8_t value)
    {
        // A write over a byte the line has not taken yet replaces it, as the
        // chip's register would: the program did not wait for THRE.
        holding_ = value;
        holdingFull_ = true;
        conditions_ &= static_cast<uint8_t>(~uart::HoldingEmptyInterrupt);
        pushTransmitter();
        if (holdingFull_)
            MarkNews();   // the byte waits for room: the next point serves the line
    }
    [[gnu::always_inline]] void pushTransmitter()
    {
        if (holdingFull_ && line_->put(holding_)) {
            holdingFull_ = false;
            conditions_ |= uart::HoldingEmptyInterrupt;
            busyPolls_ = 0;
        }
    }
    [[gnu::always_inline]] void setInterruptEnable(uint8_t value)
    {
        interruptEnable_ = value;
        outputConditions_ = outputOpen_ ? value : 0;
        // Enabling the transmitter interrupt with the register empty raises it.
        if ((value & uart::HoldingEmptyInterrupt) && !holdingFull_)
            conditions_ |= uart::HoldingEmptyInterrupt;
    }
    void setLineControl(uint8_t value);
    void setModemControl(uint8_t value);
    void waitForCaller();
    void applyFraming();
    void takeInput();
    void loadReceiver();
    void followModemLines();
    void updateIdleDescriptor();

    uint16_t base_;
    LineOpener opener_;
    Plug plug_ = Plug::NotYet;
    std::unique_ptr<host::HostLine> line_;

    uint8_t receiver_ = 0;
    uint8_t holding_ = 0;
    bool holdingFull_ = false;       // the line has not taken the byte yet
    bool inputHeldBack_ = false;     // the receive queue had no room at the last service
    // The conditions that hold now (received data, transmitter empty, modem
    // status changed), as their interrupt enable bits: kept where they
    // change, so that what the chip raises is one mask away.
    uint8_t conditions_ = 0;
    uint8_t outputConditions_ = 0;   // see refreshOutputConditions
    bool outputOpen_ = false;
    bool registersLive_ = false;     // plugged in, divisor latch closed: the inline registers answer
    uint8_t interruptEnable_ = 0;
    uint8_t lineControl_ = 0;
    uint8_t modemControl_ = 0;
    uint8_t modemStatus_ = 0;
    uint8_t scratch_ = 0;
    uint16_t divisor_ = 12;
    host::LineFraming framing_{};
    bool framingApplied_ = false;
    std::deque<uint8_t> receiveQueue_;
    int busyPolls_ = 0;              // polls in a row with the transmitter held
    int ctsLowReads_ = 0;
    int idleDescriptor_ = -1;
    bool raised_ = false;
    uint8_t unwired_ = 0;            // the IRQ output of a chip no board has wired
    uint8_t* wire_ = &unwired_;
    uint8_t wireBit_ = 0;
};

// What a chip does while DTR going up waits for a listening line's caller
// beyond waiting is the policy of whoever builds the board: a notice for
// the sysop (an empty text takes it away), and a key that ends the wait.
// Unset, there is no notice, and only a signal or the time ends the wait.
struct CallerWaitHooks {
    void (*showNotice)(std::string text) = nullptr;
    bool (*endWait)() = nullptr;
};
void SetCallerWaitHooks(CallerWaitHooks hooks);

} // namespace pc
