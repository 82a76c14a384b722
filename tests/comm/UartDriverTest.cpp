/*
 * Tests the UART driver register by register against scripted chips placed on the I/O bus. A test
 * queues interrupt identifications and received bytes, then either calls the handler directly or
 * lets a simulated IRQ line deliver it, and compares the logged accesses, ring contents and
 * controller masks. The handler keeps serving until the identification register reads 01h, so the
 * queued script decides how much one call does. Driver tables, vectors and masks are global: the
 * fixture sets them to known values before each test and closes the ports before the chips leave
 * the bus.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "comm/UartDriver.h"
#include "machine/InterruptController.h"
#include "machine/Interrupts.h"
#include "machine/IoBus.h"
#include "machine/DefinedPoints.h"
#include "tests/support/TestMachine.h"

namespace {

// A UART that records every register access (offset, value, and whether the
// CPU had interrupts disabled) and answers from a script.
class RecordingUart : public pc::IoDevice {
public:
    explicit RecordingUart(uint16_t base) : base_(base) {}

    bool claims(uint16_t port) const override { return port >= base_ && port < base_ + 8; }

    // Reading offsets 0 and 2 consumes one queued entry, as reading the real registers takes the
    // byte or the condition. An empty identification queue answers 01h, which ends the handler's
    // loop. The log notes the offset of a read but not its value.
    uint8_t read(uint16_t port) override
    {
        int offset = port - base_;
        log.push_back("R" + std::to_string(offset));
        switch (offset) {
        case 0: return take(received, 0);
        case 1: return interruptEnable;
        case 2: return take(identification, 0x01);
        case 3: return lineControl;
        case 4: return modemControl;
        case 5: return lineStatus;
        case 6: return modemStatus;
        default: return 0;
        }
    }

    void write(uint16_t port, uint8_t value) override
    {
        int offset = port - base_;
        char text[16];
        // An entry such as "W1=0D!" means that 0Dh went to offset 1 with interrupts disabled;
        // without the mark they were enabled.
        std::snprintf(text, sizeof text, "W%d=%02X%s", offset, value, pc::InterruptsEnabled() ? "" : "!");
        log.push_back(text);
        // While bit 80h of the line control is set, offsets 0 and 1 address the divisor. For 9600
        // baud the writes W0=0C and W1=00 must therefore count neither as a sent byte nor as a new
        // interrupt enable value.
        if (offset == 0 && !(lineControl & 0x80))
            sent.push_back(value);
        if (offset == 1 && !(lineControl & 0x80))
            interruptEnable = value;
        if (offset == 3)
            lineControl = value;
        if (offset == 4)
            modemControl = value;
    }

    // What was logged since the last call, joined by spaces.
    std::string takeLog()
    {
        std::string text;
        for (const std::string& entry : log)
            text += (text.empty() ? "" : " ") + entry;
        // Emptying the log lets each check cover just the accesses since the previous one.
        log.clear();
        return text;
    }

    std::vector<std::string> log;
    std::deque<uint8_t> identification;   // then 01h (nothing pending)
    std::deque<uint8_t> received;
    std::vector<uint8_t> sent;
    uint8_t interruptEnable = 0x00;
    uint8_t lineControl = 0x03;
    uint8_t modemControl = 0x00;
    // Holding register and transmitter both empty (20h and 40h), so the chip looks ready to send.
    uint8_t lineStatus = 0x60;
    // Carrier, data set ready and clear to send are on (80h, 20h and 10h).
    uint8_t modemStatus = 0xB0;

private:
    static uint8_t take(std::deque<uint8_t>& queue, uint8_t otherwise)
    {
        if (queue.empty())
            return otherwise;
        uint8_t value = queue.front();
        queue.pop_front();
        return value;
    }
    uint16_t base_;
};

// Does nothing; its address marks the vector that was there before the driver and that closing
// must put back.
void previousHandler() {}

// The two chips claim 2A0h to 2A7h and 2B0h to 2B7h, so no access can reach both.
constexpr uint16_t TestBase = 0x2A0;
constexpr uint16_t OtherBase = 0x2B0;

class UartDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        UartInitialize();
        pc::AttachIoDevice(&uart);
        pc::AttachIoDevice(&other);
        // Both ports start on IRQ 5, which lets the sharing test open them unchanged; tests that
        // need another line overwrite the entry before opening.
        UartPortTable[0] = {TestBase, 5};
        UartPortTable[1] = {OtherBase, 5};
        // Every IRQ line starts masked, so a bit found clear later was cleared by the driver.
        pc::OutPort(0x21, 0xFF);
        pc::OutPort(0xA1, 0xFF);
        // IRQ 5 has vector 0Dh (8 + 5) and IRQ 10 has vector 72h (70h + 10 - 8).
        pc::SetIntVec(0x0D, &previousHandler);
        pc::SetIntVec(0x72, &previousHandler);
    }
    void TearDown() override
    {
        // Closing writes to the chips, so it has to come before they are detached.
        UartCloseAll();
        pc::DetachIoDevice(&uart);
        pc::DetachIoDevice(&other);
    }

    void openPort1()
    {
        ASSERT_TRUE(UartOpen(1, 2048, 2048));
        UartSetLine(1, 38400, 8, 'N', 1);
        // Discards the accesses of opening and line setup, so a test's first log starts with its
        // own action.
        uart.takeLog();
    }

    // Feeds bytes through the handler as received-data interrupts.
    void receive(const std::vector<uint8_t>& bytes)
    {
        // One handler call serves the whole batch: each 04h announces one byte, and the empty
        // queue then answers 01h.
        for (uint8_t byte : bytes) {
            uart.identification.push_back(0x04);
            uart.received.push_back(byte);
        }
        UartInterruptHandler();
    }

    RecordingUart uart{TestBase};
    RecordingUart other{OtherBase};
};

TEST_F(UartDriverTest, OpenProgramsTheChipTheVectorAndTheMaskWithInterruptsOff)
{
    // A value other than the driver's own 0Dh, so the close below can be seen to restore what was
    // found instead of writing a constant.
    uart.interruptEnable = 0x05;
    ASSERT_TRUE(UartOpen(1, 2048, 2048));
    // The presence test, then: save IER, set it, clear pending conditions,
    // DTR + RTS + OUT2 - all with interrupts disabled.
    EXPECT_EQ(uart.takeLog(), "R2 R1 W1=0D! R6 R5 R0 R2 W4=0B!");
    EXPECT_EQ(pc::GetIntVec(0x0D), &UartInterruptHandler);
    // FFh with bit 5 cleared: IRQ 5 is open and the other lines stay masked.
    EXPECT_EQ(pc::InterruptMask(0), 0xDF);
    EXPECT_EQ(pc::InterruptMask(1), 0xFF);
    EXPECT_TRUE(pc::InterruptsEnabled());
    EXPECT_TRUE(UartPortState[0].Open);
    EXPECT_EQ(UartPortState[0].InSize, 2048);

    EXPECT_FALSE(UartOpen(1, 2048, 2048)) << "already open";
    // The refusal comes before any register is touched, so a second open cannot disturb the
    // running port.
    EXPECT_EQ(uart.takeLog(), "");

    UartClose(1);
    // The IER found at open comes back; the line is masked, the vector restored.
    EXPECT_EQ(uart.takeLog(), "W1=05! R6 R5 R0 R2");
    EXPECT_EQ(pc::GetIntVec(0x0D), &previousHandler);
    EXPECT_EQ(pc::InterruptMask(0), 0xFF);
    EXPECT_FALSE(UartPortState[0].Open);
    EXPECT_EQ(uart.modemControl, 0x0B) << "closing leaves DTR up";
}

TEST_F(UartDriverTest, OpenRefusesBadPortsAndMissingChips)
{
    EXPECT_FALSE(UartOpen(0, 2048, 2048));
    EXPECT_FALSE(UartOpen(5, 2048, 2048));
    EXPECT_FALSE(UartOpen(1, 0, 2048)) << "a ring without room";
    UartPortTable[0] = {TestBase, 16};
    EXPECT_FALSE(UartOpen(1, 2048, 2048)) << "no IRQ line 16";
    UartPortTable[0] = {0x1E0, 4};   // nothing on the bus there
    EXPECT_FALSE(UartOpen(1, 2048, 2048));
    // The refused opens left no trace: the mask is unchanged, and vector 0Ch, which belongs to the
    // IRQ 4 tried last, is still empty.
    EXPECT_EQ(pc::InterruptMask(0), 0xFF);
    EXPECT_EQ(pc::GetIntVec(0x0C), nullptr);
}

TEST_F(UartDriverTest, SecondControllerLinesOpenTheCascadeAndKeepItOpenAtClose)
{
    UartPortTable[0] = {TestBase, 10};
    ASSERT_TRUE(UartOpen(1, 64, 64));
    EXPECT_EQ(pc::GetIntVec(0x72), &UartInterruptHandler);
    EXPECT_EQ(pc::InterruptMask(0), 0xFB);
    EXPECT_EQ(pc::InterruptMask(1), 0xFB);
    UartClose(1);
    EXPECT_EQ(pc::InterruptMask(1), 0xFF);
    EXPECT_EQ(pc::InterruptMask(0), 0xFB) << "the cascade stays open";
    EXPECT_EQ(pc::GetIntVec(0x72), &previousHandler);
}

TEST_F(UartDriverTest, TwoPortsOnOneLineShareTheHandlerUntilTheLastCloses)
{
    ASSERT_TRUE(UartOpen(1, 64, 64));
    ASSERT_TRUE(UartOpen(2, 64, 64));
    // Port 2 still needs the shared line, so neither the vector nor mask bit 20h may change yet.
    UartClose(1);
    EXPECT_EQ(pc::GetIntVec(0x0D), &UartInterruptHandler);
    EXPECT_EQ(pc::InterruptMask(0) & 0x20, 0);
    UartClose(2);
    EXPECT_EQ(pc::GetIntVec(0x0D), &previousHandler) << "the vector saved at the first open";
    EXPECT_EQ(pc::InterruptMask(0) & 0x20, 0x20);
}

TEST_F(UartDriverTest, SetLineWritesDivisorAndLineControlThenPurgesAndAcknowledges)
{
    ASSERT_TRUE(UartOpen(1, 64, 64));
    uart.takeLog();
    // The divisor is 115200 / 9600 = 12, written as low byte 0Ch and high byte 00h. Line control
    // 83h is the wanted 03h plus the bit that opens the divisor registers, and the last write of
    // 03h closes them again.
    UartSetLine(1, 9600, 8, 'N', 1);
    EXPECT_EQ(uart.takeLog(),
              "R5 R0 W3=03! R3 W3=83! W0=0C! W1=00! R3 W3=03! "   // line control and divisor
              "R6 R5 R0 R2 W4=0B! "                              // pending conditions, modem control
              "R6 R5 R0 R2 R2 R6 R5");                           // purge of both buffers
    EXPECT_EQ(UartPortState[0].Status, UartInputEmpty | UartOutputEmpty);

    UartSetLine(3, 9600, 8, 'N', 1);   // not open: nothing
    EXPECT_EQ(uart.takeLog(), "");
}

TEST_F(UartDriverTest, DivisorsAndLineControlValues)
{
    struct Case {
        int32_t speed;
        uint16_t divisor;
    } speeds[] = {{0, 384},    {110, 384},  {300, 384},  {2400, 48},   {9600, 12},  {14400, 8},
                  {19200, 6},  {38400, 3},  {57600, 2},  {76800, 2},   {115200, 1}, {230400, 1}};
    // The divisor is 115200 over the speed, kept between 1 and 384. So 0 and 110 get the divisor
    // of 300 baud, 230400 gets 1, and 76800, which would need 1.5, gets 2 like 57600.
    for (const Case& c : speeds)
        EXPECT_EQ(UartDivisorFor(c.speed), c.divisor) << c.speed;

    // Data bits 5 to 8 give 0 to 3, a second stop bit adds 04h, and parity adds 08h (odd), 18h
    // (even), 28h (mark) or 38h (space). Seven bits with even parity make 02h + 18h = 1Ah.
    // Lower-case letters count too, and the unknown values in the last case come out as 8N1.
    EXPECT_EQ(UartLineControlFor(8, 'N', 1), 0x03);
    EXPECT_EQ(UartLineControlFor(8, 'e', 1), 0x1B);
    EXPECT_EQ(UartLineControlFor(7, 'E', 1), 0x1A);
    EXPECT_EQ(UartLineControlFor(8, 'O', 2), 0x0F);
    EXPECT_EQ(UartLineControlFor(5, 'M', 1), 0x28);
    EXPECT_EQ(UartLineControlFor(6, 's', 1), 0x39);
    EXPECT_EQ(UartLineControlFor(9, 'X', 3), 0x03);
}

TEST_F(UartDriverTest, HandlerServesEachIdentificationValue)
{
    openPort1();
    // Transmitter interrupt off (bit 02h), the other three sources on: the state between
    // transmissions.
    uart.interruptEnable = 0x0D;

    // Received data: the byte is stored, the transmitter interrupt re-armed.
    uart.identification = {0x04};
    uart.received = {'A'};
    UartInterruptHandler();
    // The handler reads the identification, the byte and the enable register, writes the enable
    // value twice, and stops at the next identification. No entry carries the "!" because the test
    // calls the handler with interrupts enabled.
    EXPECT_EQ(uart.takeLog(), "R2 R0 R1 W1=0D W1=0D R2");
    EXPECT_EQ(UartReadChar(1), 'A');

    // Line status: read and re-arm.
    uart.identification = {0x06};
    UartInterruptHandler();
    EXPECT_EQ(uart.takeLog(), "R2 R5 R1 W1=0D W1=0D R2");

    // Modem status with nothing queued: the transmitter interrupt goes off.
    uart.interruptEnable = 0x0F;
    uart.identification = {0x00};
    UartInterruptHandler();
    // The enable value goes from 0Fh to 0Dh: with an empty output ring there is nothing for a
    // transmitter interrupt to fetch.
    EXPECT_EQ(uart.takeLog(), "R2 R6 R1 W1=0D R2");

    // Transmitter empty: the queued byte goes out, then the transmitter
    // interrupt is switched off since nothing more is queued.
    UartWriteChar(1, 'X');
    // Queuing a byte does not touch the data register; it just switches the transmitter interrupt
    // on, and the handler does the sending.
    EXPECT_EQ(uart.takeLog(), "R1 W1=0F!");
    uart.identification = {0x02};
    UartInterruptHandler();
    EXPECT_EQ(uart.takeLog(), "R2 W0=58 R6 R1 W1=0D R2");
    EXPECT_EQ(UartPortState[0].Status & UartOutputEmpty, UartOutputEmpty);

    // Modem status with output queued keeps the transmitter interrupt on.
    UartWriteChar(1, 'Y');
    // Drops the accesses made by queuing 'Y', leaving the handler's own for the check.
    uart.takeLog();
    uart.identification = {0x00};
    UartInterruptHandler();
    EXPECT_EQ(uart.takeLog(), "R2 R6 R1 W1=0F R2");
}

TEST_F(UartDriverTest, HandlerServesAChipWithFifosLeftOn)
{
    openPort1();
    // Received data (C4h) and character time-out (CCh), then transmitter empty (C2h).
    UartWriteChar(1, 'Z');
    // The two top bits report that the FIFOs are enabled. The handler has to recognise the
    // condition in the low bits, or it would serve none of these.
    uart.identification = {0xC4, 0xCC, 0xC2};
    uart.received = {'1', '2'};
    UartInterruptHandler();
    EXPECT_EQ(UartReadChar(1), '1');
    EXPECT_EQ(UartReadChar(1), '2');
    EXPECT_EQ(uart.sent, std::vector<uint8_t>{'Z'});
}

TEST_F(UartDriverTest, InputRingHoldsItsSizeAndDropsTheNextByte)
{
    openPort1();
    EXPECT_EQ(UartBufferCount(1), 2048);
    // An empty ring and a received zero byte both read as 0; the free room or the status bits tell
    // them apart.
    EXPECT_EQ(UartReadChar(1), 0) << "empty";

    std::vector<uint8_t> bytes;
    // One byte more than the ring holds. The last has index 2048 and value 0, so it cannot be
    // confused with the FFh received later.
    for (int i = 0; i < 2049; ++i)
        bytes.push_back(static_cast<uint8_t>(i));
    receive(bytes);
    EXPECT_EQ(UartBufferCount(1), 0);
    EXPECT_EQ(UartPortState[0].Status & UartInputFull, UartInputFull);

    EXPECT_EQ(UartReadChar(1), 0) << "byte 0 is a byte like any other";
    EXPECT_EQ(UartBufferCount(1), 1);
    // The single read freed one place, and this byte fills it again. It also shows that a dropped
    // byte does not upset the ring's positions.
    receive({0xFF});
    EXPECT_EQ(UartBufferCount(1), 0);
    for (int i = 1; i < 2048; ++i)
        ASSERT_EQ(UartReadChar(1), static_cast<uint8_t>(i)) << i;
    EXPECT_EQ(UartReadChar(1), 0xFF) << "the 2049th byte was dropped, the one after it kept";
    EXPECT_EQ(UartPortState[0].Status & UartInputEmpty, UartInputEmpty);
    EXPECT_EQ(UartBufferCount(1), 2048);
}

TEST_F(UartDriverTest, OutputRingGoesOutInOrderAndPurgeEmptiesIt)
{
    ASSERT_TRUE(UartOpen(1, 4, 4));
    UartSetLine(1, 38400, 8, 'N', 1);
    for (uint8_t byte : {0x00, 0xFF, 0x41, 0x42})
        UartWriteChar(1, byte);
    EXPECT_EQ(UartPortState[0].Status & UartOutputFull, UartOutputFull);
    // Two transmitter interrupts send two of the four queued bytes, which ends the full state and
    // leaves 41h and 42h for the purge to discard.
    uart.identification = {0x02, 0x02};
    UartInterruptHandler();
    EXPECT_EQ(uart.sent, (std::vector<uint8_t>{0x00, 0xFF}));
    EXPECT_EQ(UartPortState[0].Status & UartOutputFull, 0);

    UartPurge(1, 'o');
    EXPECT_EQ(UartPortState[0].Status & (UartOutputEmpty | UartOutputFull), UartOutputEmpty);
    EXPECT_EQ(UartPortState[0].OutWrite, 0);
    EXPECT_EQ(UartPortState[0].OutRead, 0);
}

TEST_F(UartDriverTest, InterruptsReachTheHandlerAndBothControllersAreAcknowledged)
{
    UartPortTable[0] = {TestBase, 10};
    pc::ConnectIrqSource([this] {
        // OUT2 (08h) gates the chip's interrupt output, so the line can rise only after the open
        // has set it.
        bool raised = (uart.modemControl & 0x08) && !uart.identification.empty();
        return static_cast<uint16_t>(raised ? 1u << 10 : 0);
    });
    openPort1();
    uart.identification = {0x04};
    uart.received = {'k'};
    pc::RunServicePoints();
    EXPECT_EQ(UartReadChar(1), 'k');
    // A bit left in service would block later interrupts of the same or lower priority. IRQ 10
    // passes through both controllers, so both need the end-of-interrupt command.
    EXPECT_EQ(pc::InterruptsInService(0), 0);
    EXPECT_EQ(pc::InterruptsInService(1), 0);
}

// Raises line irq while the chip has an identification queued and OUT2 on,
// as the chip's interrupt output does.
void raiseWhilePending(const RecordingUart& chip, uint8_t irq)
{
    // The chip is captured by reference and must live as long as the source can be asked.
    pc::ConnectIrqSource([&chip, irq] {
        bool raised = (chip.modemControl & 0x08) && !chip.identification.empty();
        return static_cast<uint16_t>(raised ? 1u << irq : 0);
    });
}

TEST_F(UartDriverTest, SetLineEndsAnInterruptLeftInServiceAtBothControllers)
{
    // A chip that interrupted before the driver took the line: the previous
    // handler never acknowledged it, so the line stays in service.
    for (uint8_t irq : {5, 10}) {
        SCOPED_TRACE(irq);
        // The second pass needs fresh controllers and vectors, so the fixture is torn down and set
        // up again by hand.
        TearDown();
        SetUp();
        UartPortTable[0] = {TestBase, irq};
        // The source stays connected after this pass of the loop; its copy of the shared pointer
        // keeps the flag alive.
        auto raising = std::make_shared<bool>(true);
        pc::ConnectIrqSource([raising, irq] { return static_cast<uint16_t>(*raising ? 1u << irq : 0); });
        // Unmasking the line lets the raised interrupt through to previousHandler, which sends no
        // end-of-interrupt, so the in-service bit stays set.
        pc::OutPort(0x21, irq > 7 ? 0xFB : 0xDF);
        pc::OutPort(0xA1, irq > 7 ? 0xFB : 0xFF);
        *raising = false;
        ASSERT_NE(pc::InterruptsInService(irq > 7 ? 1 : 0), 0) << "the stale interrupt was not delivered";
        ASSERT_TRUE(UartOpen(1, 64, 64));
        UartSetLine(1, 9600, 8, 'N', 1);
        EXPECT_EQ(pc::InterruptsInService(0), 0);
        EXPECT_EQ(pc::InterruptsInService(1), 0);
    }
}

// Two chips at once, with every identification read noted in one list:
// which port, and whether it asked.
class OrderedUart : public RecordingUart {
public:
    OrderedUart(uint16_t base, char name, std::vector<std::string>& order)
        : RecordingUart(base), base_(base), name_(name), order_(order)
    {
    }
    uint8_t read(uint16_t port) override
    {
        uint8_t value = RecordingUart::read(port);
        // Bit 0 of the identification is set when nothing is pending. The base class does the read
        // first, so the note shows the value the handler received.
        if (port == base_ + 2)
            order_.push_back(std::string(1, name_) + ((value & 0x01) ? "-" : "*"));
        return value;
    }

private:
    uint16_t base_;
    char name_;
    // Both chips append to the same list, which is what preserves the order between them; the list
    // must outlive both.
    std::vector<std::string>& order_;
};

TEST_F(UartDriverTest, AfterEachServiceTheHandlerScansAgainFromPortOne)
{
    std::vector<std::string> order;
    OrderedUart first(0x2C0, '1', order);
    OrderedUart second(0x2D0, '2', order);
    pc::AttachIoDevice(&first);
    pc::AttachIoDevice(&second);
    UartPortTable[0] = {0x2C0, 5};
    UartPortTable[1] = {0x2D0, 5};
    ASSERT_TRUE(UartOpen(1, 64, 64));
    ASSERT_TRUE(UartOpen(2, 64, 64));
    // Opening reads the identification registers too, and those notes must not mix with the
    // handler's.
    order.clear();

    // Port 1 has two bytes, port 2 one, all pending when the handler runs.
    first.identification = {0x04, 0x04};
    first.received = {'a', 'b'};
    second.identification = {0x04};
    second.received = {'c'};
    UartInterruptHandler();
    // Port 1 is served twice and then has nothing, so port 2 gets its turn. After 'c' the scan
    // returns to port 1, and the handler leaves once neither port asks.
    EXPECT_EQ(order, (std::vector<std::string>{"1*", "1*", "1-", "2*", "1-", "2-"}));
    EXPECT_EQ(UartReadChar(1), 'a');
    EXPECT_EQ(UartReadChar(1), 'b');
    EXPECT_EQ(UartReadChar(2), 'c');

    // The two chips are local and are gone before TearDown runs, so the ports must be closed and
    // the chips detached here.
    UartCloseAll();
    pc::DetachIoDevice(&first);
    pc::DetachIoDevice(&second);
}

TEST_F(UartDriverTest, WaitSentWaitsUntilTheTransmitterInterruptIsOff)
{
    raiseWhilePending(uart, 5);
    openPort1();
    UartWriteChar(1, 'X');
    UartPurge(1, 'O');   // the ring is empty, the transmitter interrupt still on
    ASSERT_EQ(uart.interruptEnable & 0x02, 0x02);
    // Raises IRQ 5 through the connected source. The handler then finds the ring empty and
    // switches the transmitter interrupt off, which is what the wait looks for.
    uart.identification = {0x02};   // the chip's holding register empties
    UartWaitSent(1);
    EXPECT_TRUE(uart.identification.empty()) << "returned before the handler ran";
    EXPECT_EQ(uart.interruptEnable & 0x02, 0) << "returned with the transmitter interrupt on";
}

TEST_F(UartDriverTest, AReadKeepsInterruptsOffUntilItHasMadeRoomInTheRing)
{
    raiseWhilePending(uart, 5);
    ASSERT_TRUE(UartOpen(1, 4, 4));
    UartSetLine(1, 38400, 8, 'N', 1);
    receive({'1', '2', '3', '4'});
    ASSERT_EQ(UartPortState[0].Status & UartInputFull, UartInputFull);
    // A byte is waiting at the chip, its interrupt raised, when the program
    // reads: the handler runs once the read has made room, and keeps it.
    uart.identification = {0x04};
    uart.received = {'5'};
    EXPECT_EQ(UartReadChar(1), '1');
    // The byte was taken before UartReadChar returned. Had the handler run while the ring was
    // still full, '5' would have been dropped and the reads below would end in a zero.
    EXPECT_TRUE(uart.received.empty());
    std::string rest;
    for (int i = 0; i < 4; ++i)
        rest.push_back(static_cast<char>(UartReadChar(1)));
    EXPECT_EQ(rest, "2345");
}

TEST_F(UartDriverTest, ClosedAndOutOfRangePortsHaveNoCarrierAndNoBufferRoom)
{
    openPort1();
    EXPECT_TRUE(UartCarrier(1));
    EXPECT_EQ(UartBufferCount(1), 2048);
    // Numbers on both sides of the range 1 to 4, including the largest a byte can hold, must be
    // turned away before they index the port table.
    for (uint8_t port : {0, 5, 9, 255}) {
        EXPECT_FALSE(UartCarrier(port)) << int(port);
        EXPECT_EQ(UartBufferCount(port), 0) << int(port);
    }
    UartClose(1);
    // Zero is also the answer for a full ring, so the count alone does not show whether a port is
    // open.
    EXPECT_EQ(UartBufferCount(1), 0) << "a closed port";
    EXPECT_EQ(UartBufferCount(2), 0) << "a port never opened";
}

} // namespace
