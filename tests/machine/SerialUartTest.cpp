/*
 * Drives the serial port at 0x3F8 through port reads and writes, as DOS software would, while an
 * in-memory line plays the far end. Each test boots a fresh machine, then types bytes or changes
 * signals on the line and runs service points, which carry the change to the chip and from there
 * to the interrupt controller. Results are read back from the registers, from what the line
 * received, or from globals that the interrupt handlers fill. Some port writes deliver a pending
 * interrupt themselves, so the order of writes matters throughout.
 */
#include <gtest/gtest.h>

#include <string>

#include "dos/Console.h"
#include "dos/DosProcess.h"
#include "machine/InterruptController.h"
#include "machine/Interrupts.h"
#include "machine/IoBus.h"
#include "machine/SerialBoard.h"
#include "machine/DefinedPoints.h"
#include "tests/support/MemorySerialLine.h"
#include "tests/support/TestMachine.h"

using testing_support::MemorySerialLine;

namespace {

constexpr uint16_t Com1 = 0x3F8;
constexpr uint8_t Com1Vector = 0x0C;   // IRQ 4

// Handlers are plain functions without a context, so they report through globals; SetUp resets
// these three, or counts would leak from one test into the next.
int handlerCalls = 0;
bool handlerAcknowledges = true;
std::string handlerReceived;

// A minimal handler: takes the received byte and acknowledges the controller.
void countingHandler()
{
    ++handlerCalls;
    // Bit 0 of the identification register is clear while an interrupt is pending. Reading the
    // data register ends a received-data interrupt but not a modem status one, so this loop suits
    // an interrupt enable value of 0x01.
    while (!(pc::InPort(Com1 + 2) & 0x01))
        handlerReceived.push_back(static_cast<char>(pc::InPort(Com1)));
    if (handlerAcknowledges)
        pc::OutPort(0x20, 0x20);
}

class SerialUartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        line = testing_support::PlugMemoryLine();
        handlerCalls = 0;
        handlerAcknowledges = true;
        handlerReceived.clear();
    }

    // The receive interrupt wired up as a driver would do it.
    void armReceiveInterrupt()
    {
        pc::SetIntVec(Com1Vector, &countingHandler);
        // 0x01 enables received data alone. 0x0B is DTR, RTS and OUT2, the last of which lets the
        // chip's interrupt out to the controller. Clearing mask bit 4 opens IRQ 4 and keeps the
        // other lines as they were.
        pc::OutPort(Com1 + 1, 0x01);
        pc::OutPort(Com1 + 4, 0x0B);
        pc::OutPort(0x21, pc::InPort(0x21) & ~0x10);
    }

    MemorySerialLine* line = nullptr;
};

TEST_F(SerialUartTest, ReceivedByteInterruptsOnlyWhenEveryGateIsOpen)
{
    // One gate is closed at a time while the other three stay open, so each is shown to block by
    // itself. The values differ in the tested bit: 0x03 is 0x0B without OUT2, and 0xEF is 0xFF
    // with bit 4 clear.
    struct Gate {
        const char* name;
        void (*close)();
        void (*open)();
    } gates[] = {
        {"IER", [] { pc::OutPort(Com1 + 1, 0x00); }, [] { pc::OutPort(Com1 + 1, 0x01); }},
        {"OUT2", [] { pc::OutPort(Com1 + 4, 0x03); }, [] { pc::OutPort(Com1 + 4, 0x0B); }},
        {"mask", [] { pc::OutPort(0x21, 0xFF); }, [] { pc::OutPort(0x21, 0xEF); }},
        {"CPU flag", [] { pc::DisableInterrupts(); }, [] { pc::EnableInterrupts(); }},
    };
    armReceiveInterrupt();
    for (const Gate& gate : gates) {
        handlerCalls = 0;
        handlerReceived.clear();
        gate.close();
        line->type("x");
        for (int i = 0; i < 3; ++i)
            pc::RunServicePoints();
        EXPECT_EQ(handlerCalls, 0) << gate.name;
        gate.open();
        // The byte was held back, not lost: with the gate open again it causes exactly one
        // interrupt.
        pc::RunServicePoints();
        EXPECT_EQ(handlerCalls, 1) << gate.name;
        EXPECT_EQ(handlerReceived, "x") << gate.name;
    }
}

TEST_F(SerialUartTest, ALineInServiceWaitsForEndOfInterrupt)
{
    armReceiveInterrupt();
    handlerAcknowledges = false;
    line->type("a");
    pc::RunServicePoints();
    line->type("b");
    pc::RunServicePoints();
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(pc::InterruptsInService(0), 0x10);
    // Must be set before the write below, because that write runs the handler for "b" at once.
    // That second run then acknowledges itself, which leaves nothing in service.
    handlerAcknowledges = true;
    pc::OutPort(0x20, 0x20);
    EXPECT_EQ(handlerCalls, 2);
    EXPECT_EQ(handlerReceived, "ab");
    EXPECT_EQ(pc::InterruptsInService(0), 0);
}

uint16_t line10Raised = 0;
int line10Calls = 0;
void line10Handler()
{
    ++line10Calls;
    line10Raised = 0;
    // IRQ 10 arrives through the second controller and the cascade on the first, so both need an
    // end of interrupt.
    pc::OutPort(0xA0, 0x20);
    pc::OutPort(0x20, 0x20);
}

uint16_t line3Raised = 0;
int line3Calls = 0;
void line3Handler()   // takes its condition away but does not acknowledge
{
    ++line3Calls;
    line3Raised = 0;
}

TEST_F(SerialUartTest, SecondControllerNeedsTheCascadeAndHigherLinesGoFirst)
{
    line10Calls = 0;
    line10Raised = 1u << 10;
    pc::ConnectIrqSource([] { return line10Raised; });
    // The second controller's vectors start at 0x70 for IRQ 8, which puts IRQ 10 at 0x72. The mask
    // 0xFB clears bit 2: on port 0xA1 that opens IRQ 10, on port 0x21 the cascade.
    pc::SetIntVec(0x72, &line10Handler);
    pc::OutPort(0x21, 0xFF);
    pc::OutPort(0xA1, 0xFB);
    pc::RunServicePoints();
    EXPECT_EQ(line10Calls, 0) << "cascade masked";
    pc::OutPort(0x21, 0xFB);
    EXPECT_EQ(line10Calls, 1);
    EXPECT_EQ(pc::InterruptsInService(0), 0);
    EXPECT_EQ(pc::InterruptsInService(1), 0);

    // IRQ 3 in service holds IRQ 4 back until its end of interrupt.
    armReceiveInterrupt();
    line3Raised = 1u << 3;
    pc::ConnectIrqSource([] { return line3Raised; });
    pc::SetIntVec(0x0B, &line3Handler);
    pc::DisableInterrupts();
    pc::OutPort(0x21, 0xE3);
    line->type("q");
    pc::EnableInterrupts();
    EXPECT_EQ(line3Calls, 1);
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_EQ(pc::InterruptsInService(0), 0x08);
    pc::OutPort(0x20, 0x63);   // specific end of interrupt for line 3
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(handlerReceived, "q");
}

TEST_F(SerialUartTest, TransmitterStaysBusyWhileTheLineTakesNothingAndLosesNothing)
{
    line->setRoom(0);
    std::string sent;
    int busyReads = 0;
    for (int i = 0; i < 40; ++i) {
        // Bit 0x20 is THRE, the holding register being empty. Leaving before the write keeps
        // `sent` to bytes the chip had room for; the limit of 40 ends the loop if the bit never
        // drops.
        if (!(pc::InPort(Com1 + 5) & 0x20)) {
            ++busyReads;
            break;
        }
        char byte = static_cast<char>('A' + i % 26);
        sent.push_back(byte);
        pc::OutPort(Com1, static_cast<uint8_t>(byte));
    }
    EXPECT_EQ(busyReads, 1) << "THRE must drop once the line is full";
    EXPECT_EQ(sent.size(), line->batchLimit + 1) << "the batch, then one byte held in the register";
    EXPECT_EQ(pc::InPort(Com1 + 5) & 0x60, 0);

    line->setRoom(std::numeric_limits<std::size_t>::max());
    pc::RunServicePoints();
    EXPECT_EQ(pc::InPort(Com1 + 5) & 0x20, 0x20);
    pc::IdleWait(0);
    EXPECT_EQ(line->delivered, sent);
    EXPECT_EQ(pc::InPort(Com1 + 5) & 0x60, 0x60);
}

TEST_F(SerialUartTest, InputIsTakenFromTheLineOnlyAsFarAsTheChipHoldsIt)
{
    std::string typed;
    // Values wrap after 255, so the input holds every byte value, zero included, and then 0 to 43
    // again.
    for (int i = 0; i < 300; ++i)
        typed.push_back(static_cast<char>(i));
    line->type(typed);
    pc::InPort(Com1 + 5);   // the line is plugged in at the first access
    for (int i = 0; i < 5; ++i)
        pc::RunServicePoints();
    EXPECT_EQ(line->unreadInput(), typed.size() - pc::Uart8250::ReceiveQueueSize - 1);

    std::string read;
    // No service point runs here, yet all 300 bytes must come out: reading has to make room and
    // draw the rest from the line.
    while (pc::InPort(Com1 + 5) & 0x01)
        read.push_back(static_cast<char>(pc::InPort(Com1)));
    EXPECT_EQ(read, typed);
}

TEST_F(SerialUartTest, ModemStatusFollowsTheLineWithDeltas)
{
    // The first read discards any deltas left from plugging in the line.
    pc::InPort(Com1 + 6);
    EXPECT_EQ(pc::InPort(Com1 + 6), 0xB0);   // CTS, DSR, DCD
    line->setCarrier(false);
    pc::RunServicePoints();
    // 0x38 is CTS 0x10 and DSR 0x20, still on, plus the carrier delta 0x08.
    EXPECT_EQ(pc::InPort(Com1 + 6), 0x38) << "carrier gone, with its delta";
    EXPECT_EQ(pc::InPort(Com1 + 6), 0x30) << "reading clears the delta";

    // A modem status interrupt for the next change.
    pc::OutPort(Com1 + 1, 0x08);
    pc::OutPort(Com1 + 4, 0x08);
    EXPECT_EQ(pc::InPort(Com1 + 2), 0x01);
    line->setClearToSend(false);
    pc::RunServicePoints();
    // 0x00 identifies a modem status interrupt, while 0x01 means none is pending. Reading the
    // modem status, here DSR 0x20 with the CTS delta 0x01, is what clears it.
    EXPECT_EQ(pc::InPort(Com1 + 2), 0x00);
    EXPECT_EQ(pc::InPort(Com1 + 6), 0x21);
    EXPECT_EQ(pc::InPort(Com1 + 2), 0x01);
}

TEST_F(SerialUartTest, IdentificationHasPrioritiesAndReadingItClearsTheTransmitterInterrupt)
{
    pc::OutPort(Com1 + 1, 0x03);
    EXPECT_EQ(pc::InPort(Com1 + 2), 0x02) << "enabling with the register empty raises it";
    EXPECT_EQ(pc::InPort(Com1 + 2), 0x01) << "and reading the identification clears it";
    // Switching the transmitter interrupt off and on raises it again, so it is pending beside the
    // received byte and the ranking can be seen.
    pc::OutPort(Com1 + 1, 0x01);
    pc::OutPort(Com1 + 1, 0x03);
    line->type("z");
    pc::RunServicePoints();
    EXPECT_EQ(pc::InPort(Com1 + 2), 0x04) << "received data ranks above the transmitter";
    pc::InPort(Com1);
    EXPECT_EQ(pc::InPort(Com1 + 2), 0x02);
    EXPECT_EQ(pc::InPort(Com1 + 2) & 0xC0, 0) << "no FIFO on this chip";
}

TEST_F(SerialUartTest, DivisorAndLineControlBecomeTheLinesSpeedAndFraming)
{
    pc::OutPort(Com1 + 4, 0x03);
    EXPECT_TRUE(line->dataTerminalReady);
    EXPECT_TRUE(line->requestToSend);

    // Bit 0x80 turns the first two ports into the divisor latch. The divisor 0x30 is 48, and
    // 115200 / 48 gives 2400. The later change writes just the low byte, as the high byte is still
    // 0.
    pc::OutPort(Com1 + 3, 0x80);
    pc::OutPort(Com1, 0x30);
    pc::OutPort(Com1 + 1, 0x00);
    EXPECT_EQ(pc::InPort(Com1), 0x30);
    pc::OutPort(Com1 + 3, 0x1A);   // 7 bits, even parity, 1 stop bit
    EXPECT_EQ(line->framing, (host::LineFraming{2400, 7, 'E', 1}));
    pc::OutPort(Com1 + 3, 0x80);
    pc::OutPort(Com1, 0x01);
    pc::OutPort(Com1 + 3, 0x07);
    EXPECT_EQ(line->framing, (host::LineFraming{115200, 8, 'N', 2}));
    EXPECT_EQ(pc::InPort(Com1 + 3), 0x07);
}

TEST_F(SerialUartTest, AnUnusableSettingLeavesTheChipAbsentAndSaysWhy)
{
    testing_support::BootTestMachine();
    // Set before the first access to COM2, since that is when a line is plugged in. Both reads
    // then find no chip and give 0xFF, but add just one report.
    pc::SetTestEnvironment("KESTRIVA_COM2", "telnet+stdio");
    EXPECT_EQ(pc::InPort(0x2F8 + 2), 0xFF);
    EXPECT_EQ(pc::InPort(0x2F8 + 6), 0xFF);
    std::vector<std::string> reports = pc::TakeExitReports();
    ASSERT_EQ(reports.size(), 1u) << "said once";
    EXPECT_NE(reports[0].find("KESTRIVA_COM2=telnet+stdio"), std::string::npos) << reports[0];
    EXPECT_NE(testing_support::ScreenRow(1).find("COM2 is not available"), std::string::npos);
}

} // namespace
