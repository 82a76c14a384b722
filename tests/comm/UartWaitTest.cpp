// The driver's waits on output that nobody takes: the flush at the end
// gives up once the handler has sent nothing for three seconds or the
// carrier has dropped, and a full ring takes no more bytes once the carrier
// is gone. Time passes only as the chip is read (each register read is
// 10 ms on the test clock), and the chip's interrupt reaches the handler
// only when the test says so, as on a line set to the wrong IRQ.
#include <gtest/gtest.h>

#include <functional>

#include "comm/UartDriver.h"
#include "machine/Clock.h"
#include "machine/Interrupts.h"
#include "machine/IoBus.h"
#include "tests/support/TestMachine.h"

namespace {

constexpr uint16_t TestBase = 0x2A0;
constexpr uint64_t MsPerRead = 10;

class SlowUart : public pc::IoDevice {
public:
    bool claims(uint16_t port) const override { return port >= TestBase && port < TestBase + 8; }

    uint8_t read(uint16_t port) override
    {
        pc::AdvanceClock(MsPerRead);
        if (onRead)
            onRead();
        switch (port - TestBase) {
        case 1: return interruptEnable;
        case 2: return transmitterPending ? 0x02 : 0x01;
        case 5: return 0x60;
        case 6: return modemStatus;
        default: return 0;
        }
    }

    void write(uint16_t port, uint8_t value) override
    {
        if (port - TestBase == 0 && !(lineControl & 0x80)) {
            ++sent;
            transmitterPending = false;
        }
        if (port - TestBase == 1 && !(lineControl & 0x80))
            interruptEnable = value;
        if (port - TestBase == 3)
            lineControl = value;
    }

    // Raises and serves one transmitter interrupt, as a working IRQ would.
    void interrupt()
    {
        transmitterPending = true;
        UartInterruptHandler();
    }

    uint8_t interruptEnable = 0;
    uint8_t lineControl = 0x03;
    uint8_t modemStatus = 0xB0;   // carrier, DSR, CTS
    bool transmitterPending = false;
    int sent = 0;
    std::function<void()> onRead;
};

class UartWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        pc::SetTestClockLimit(24 * 60 * 60 * 1000);
        UartInitialize();
        pc::AttachIoDevice(&uart);
        UartPortTable[0] = {TestBase, 5};
        ASSERT_TRUE(UartOpen(1, 16, 16));
    }
    void TearDown() override
    {
        uart.onRead = nullptr;
        UartCloseAll();
        pc::DetachIoDevice(&uart);
    }

    void queue(int count)
    {
        for (int i = 0; i < count; ++i)
            UartWriteChar(1, static_cast<uint8_t>('a' + i));
    }

    SlowUart uart;
};

TEST_F(UartWaitTest, WaitSentGivesUpAfterThreeSecondsWithoutProgress)
{
    queue(3);
    uint64_t start = pc::MonotonicMs();
    UartWaitSent(1);
    uint64_t waited = pc::MonotonicMs() - start;
    EXPECT_GE(waited, 3000u);
    EXPECT_LT(waited, 3200u);
    EXPECT_EQ(uart.sent, 0);
}

TEST_F(UartWaitTest, WaitSentWaitsAsLongAsBytesKeepGoing)
{
    queue(10);
    // One byte a second: every pause is shorter than the patience, the
    // whole flush much longer.
    uint64_t lastSent = pc::MonotonicMs();
    uart.onRead = [&] {
        if (pc::MonotonicMs() - lastSent >= 1000) {
            lastSent = pc::MonotonicMs();
            uart.interrupt();
        }
    };
    uint64_t start = pc::MonotonicMs();
    UartWaitSent(1);
    EXPECT_EQ(uart.sent, 10);
    EXPECT_GE(pc::MonotonicMs() - start, 9000u);
    EXPECT_EQ(UartPortState[0].Status & UartOutputEmpty, UartOutputEmpty);
}

TEST_F(UartWaitTest, WaitSentEndsAtOnceWithoutCarrier)
{
    queue(3);
    uart.modemStatus = 0x30;
    uint64_t start = pc::MonotonicMs();
    UartWaitSent(1);
    EXPECT_LT(pc::MonotonicMs() - start, 100u);
}

TEST_F(UartWaitTest, AFullRingDropsTheByteOnceTheCarrierIsGone)
{
    queue(16);   // ring full: the interrupt never came
    ASSERT_TRUE(UartPortState[0].Status & UartOutputFull);
    uart.modemStatus = 0x30;
    uint64_t start = pc::MonotonicMs();
    UartWriteChar(1, 'z');
    EXPECT_LT(pc::MonotonicMs() - start, 100u);
    EXPECT_TRUE(UartPortState[0].Status & UartOutputFull);
}

} // namespace
