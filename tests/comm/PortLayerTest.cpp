/*
 * Checks the serial port layer from the door's side: a driver is selected, a port opened and its
 * speed set, and then bytes, PortReady or the line's state show the outcome. The caller's end is a
 * line in memory, except where a test needs a socket or a path that cannot be opened. Everything
 * runs on one thread, so a test changes the line in the middle of a blocking call through a
 * service poll, which the machine runs while that call waits. The port layer's state is global,
 * hence the fresh boot before each test and the closing of the UARTs after it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <limits>

#include "comm/PortLayer.h"
#include "comm/UartDriver.h"
#include "dos/DosProcess.h"
#include "machine/DefinedPoints.h"
#include "machine/IoBus.h"
#include "machine/SerialBoard.h"
#include "runtime/DoorSession.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/MemorySerialLine.h"
#include "tests/support/TestMachine.h"

using testing_support::MemorySerialLine;

namespace {

class PortLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestDoor();
        line = testing_support::PlugMemoryLine();
        line->batchLimit = 4096;
    }
    void TearDown() override { UartCloseAll(); }

    // The order matters: the driver is chosen before the open, and the speed goes to the open
    // port. A failed ASSERT here leaves only this helper, not the test that called it.
    void openCom1()
    {
        PortSelectInternal();
        PortOpen(1);
        PortSetSpeed(19200);
        ASSERT_TRUE(PortReady);
    }

    // Flushes the driver first, then gives the machine a turn to pass the bytes on to the line.
    // The result is all that was delivered since the line was plugged in or last cleared, not just
    // the latest bytes.
    std::string sentToCaller()
    {
        PortFlush();
        pc::IdleWait(0);
        return line->delivered;
    }

    MemorySerialLine* line = nullptr;
};

TEST_F(PortLayerTest, ProgramStartDefaultsAndTheAddressTable)
{
    EXPECT_EQ(PortDriverKind, PortDriver::Internal);
    EXPECT_EQ(PortNumber, 1);
    EXPECT_FALSE(PortReady);
    EXPECT_FALSE(BnuFossil);
    EXPECT_EQ(InputBufferSize, 2048);
    EXPECT_EQ(OutputBufferSize, 2048);

    // Table index 0 is COM1. The call changes the table the driver uses, while PortGetAddresses
    // still answers 0x3F8 and IRQ 4 for COM1 after 0x2A0 and IRQ 5 were set.
    PortSetAddresses({0x2A0, 0x2F8, 0x3E8, 0x2E8}, {5, 3, 4, 11});
    EXPECT_EQ(UartPortTable[0].Base, 0x2A0);
    EXPECT_EQ(UartPortTable[3].Irq, 11);
    std::array<uint16_t, 4> base{};
    std::array<uint8_t, 4> irq{};
    PortGetAddresses(base, irq);
    EXPECT_EQ(base, (std::array<uint16_t, 4>{0x3F8, 0x2F8, 0x3E8, 0x2E8})) << "the built-in table, not the current";
    EXPECT_EQ(irq, (std::array<uint8_t, 4>{4, 3, 4, 3}));
}

TEST_F(PortLayerTest, BytesGoBothWaysAtTheSpeedAndFramingAsked)
{
    openCom1();
    EXPECT_EQ(line->framing, (host::LineFraming{19200, 8, 'N', 1}));
    EXPECT_TRUE(line->dataTerminalReady);
    EXPECT_TRUE(PortCarrier());

    std::string bytes;
    // All 256 values go through, so a zero, a flow control character or a set high bit that was
    // swallowed or altered would show.
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    for (char c : bytes)
        PortSendChar(static_cast<uint8_t>(c));
    EXPECT_EQ(sentToCaller(), bytes);

    EXPECT_FALSE(PortCharWaiting());
    line->type(bytes);
    std::string received;
    // Input reaches the driver only as service points run, so each round runs them and then
    // empties the buffer. The limit of 10000 rounds turns a lost byte into a failure instead of a
    // hang.
    for (int polls = 0; received.size() < bytes.size() && polls < 10000; ++polls) {
        pc::RunServicePoints();
        while (PortCharWaiting())
            received.push_back(static_cast<char>(PortReadChar()));
    }
    EXPECT_EQ(received, bytes);
}

TEST_F(PortLayerTest, AFullInputBufferStillCountsAsWaiting)
{
    openCom1();
    line->type(std::string(3000, 'k'));
    for (int i = 0; i < 200; ++i)
        pc::RunServicePoints();
    EXPECT_EQ(line->unreadInput(), 0u);
    // With 2048 bytes held the count reads 0, so a check for waiting input that relied on the
    // count alone would miss a full buffer.
    EXPECT_EQ(UartBufferCount(1), 0);
    EXPECT_TRUE(PortCharWaiting());
    int count = 0;
    while (PortCharWaiting()) {
        PortReadChar();
        ++count;
    }
    // Of the 3000 bytes typed, 2048 are read back and 952 are gone, although the line itself was
    // emptied.
    EXPECT_EQ(count, 2048) << "the driver keeps its buffer's worth and drops the rest";
}

TEST_F(PortLayerTest, CarrierLossWhileWaitingForClearToSendDropsTheByte)
{
    openCom1();
    line->setClearToSend(false);
    int polls = 0;
    // PortSendChar blocks while clear to send is off. This poll runs inside that wait and drops
    // the carrier on its 50th call, which is what lets the send return.
    int id = pc::AddServicePoll([&] {
        if (++polls == 50)
            line->setCarrier(false);
    });
    PortSendChar('A');
    pc::RemoveServicePoll(id);
    // Shows that the send really waited for the carrier to go and did not give up at once.
    EXPECT_GE(polls, 50);
    EXPECT_FALSE(PortCarrier());
    EXPECT_EQ(sentToCaller(), "");
}

TEST_F(PortLayerTest, PortsOutsideOneToFourAreNeverReady)
{
    PortSelectInternal();
    PortOpen(0);
    EXPECT_FALSE(PortReady);
    PortOpen(5);
    EXPECT_FALSE(PortReady);
    // The number asked for is recorded even when the open is refused.
    EXPECT_EQ(PortNumber, 5);
}

TEST_F(PortLayerTest, OpeningAnotherPortClosesTheFirst)
{
    openCom1();
    PortOpen(2);
    EXPECT_FALSE(UartPortState[0].Open);
    // Whether COM2 opens is left to the machine; the test only demands that PortReady agrees with
    // the driver's own state.
    EXPECT_EQ(PortReady, UartPortState[1].Open);
}

TEST_F(PortLayerTest, WithoutAFossilOrDigiBoardTheStartUpFindsThePortNotReady)
{
    // Only the BIOS serves interrupt 14h: the drivers' probes find nobody.
    pc::SetTestEnvironment("KESTRIVA_FOSSIL", "none");
    pc::SetTestEnvironment("KESTRIVA_DIGI", "none");
    // Starts with a text in it so that the check below proves the select call clears it.
    std::string text = "old";
    PortSelectFossil(text);
    EXPECT_EQ(PortDriverKind, PortDriver::Fossil);
    EXPECT_EQ(text, "");
    // Selecting a driver that is not there still switches PortDriverKind; the absence shows only
    // in PortReady after the open.
    PortOpen(1);
    EXPECT_FALSE(PortReady);

    PortSelectDigiBoard(text);
    EXPECT_EQ(PortDriverKind, PortDriver::DigiBoard);
    PortOpen(1);
    EXPECT_FALSE(PortReady);
}

TEST_F(PortLayerTest, ALineThatCannotBeOpenedLeavesThePortNotReady)
{
    // Starts again without using the fixture's line, so that COM1 comes from the setting below.
    testing_support::BootTestMachine();
    pc::SetTestEnvironment("KESTRIVA_COM1", "/nonexistent/modem");
    PortSelectInternal();
    PortOpen(1);
    EXPECT_FALSE(PortReady);
    auto reports = pc::TakeExitReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("KESTRIVA_COM1=/nonexistent/modem"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("No such file"), std::string::npos) << reports[0];
}

TEST_F(PortLayerTest, ACallerThatStopsReadingHoldsTheDoorBackWithoutLoss)
{
    testing_support::BootTestMachine();
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Small socket buffers make the line fill early: the 32768 bytes sent below are far more than
    // they hold.
    int small = 4096;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    pc::SetTestEnvironment("KESTRIVA_COM1", "fd:" + std::to_string(ends[1]));
    openCom1();

    // The caller reads nothing for a while, then everything; the line stays
    // full over a stretch in between. (What the wait costs in CPU is a
    // benchmark's business.)
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto since = [&] { return Clock::now() - start; };
    // Up to 400 ms the line has time to fill, unchecked; from 400 to 700 ms each poll must find
    // the transmitter busy; after that the caller reads.
    constexpr auto windowStart = std::chrono::milliseconds(400);
    constexpr auto release = std::chrono::milliseconds(700);
    std::string received;
    bool fullThroughout = true;
    int id = pc::AddServicePoll([&] {
        if (since() < windowStart)
            return;
        if (since() < release) {
            fullThroughout = fullThroughout && UartTransmitterBusy(1);
            return;
        }
        char buffer[8192];
        ssize_t n;
        // MSG_DONTWAIT ends the loop once the socket is empty. A blocking read would stop the very
        // thread that has to send the next byte.
        while ((n = ::recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
    });

    std::string sent;
    // Neighbouring bytes differ by 3 or 4 (0, 3, 7, 11 and so on), so a dropped or swapped byte
    // breaks the comparison.
    for (int i = 0; i < 32768; ++i)
        sent.push_back(static_cast<char>((i * 31) >> 3));
    for (char c : sent)
        PortSendChar(static_cast<uint8_t>(c));
    PortFlush();
    pc::ShutdownSerialPorts(dos::EndBegan());   // hands over what is still batched
    pc::RunServicePoints();
    pc::RemoveServicePoll(id);
    char buffer[8192];
    ssize_t n;
    // Picks up what arrived after the poll's last turn; the poll is already removed.
    while ((n = ::recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        received.append(buffer, static_cast<std::size_t>(n));

    ASSERT_TRUE(fullThroughout) << "the caller's line should have stayed full until the release";
    EXPECT_EQ(received.size(), sent.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both long strings.
    EXPECT_TRUE(received == sent) << "bytes lost or reordered";
    ::close(ends[0]);
    ::close(ends[1]);
    testing_support::BootTestMachine();
}


// A caller's line that takes the first byte and then nothing for a while:
// behind either resident driver PortFlush returns only once the line has
// taken the rest and the chip holds nothing. (The internal driver's own
// buffer never holds more than the byte the chip is about to take: its
// flush is the UART driver's wait, watched there.)
TEST_F(PortLayerTest, FlushBehindAResidentDriverReturnsOnlyWhenTheChipHoldsNothing)
{
    // Set before either driver is selected, so that the DigiBoard round finds its driver.
    pc::SetTestEnvironment("KESTRIVA_DIGI", "present");
    const struct {
        const char* name;
        void (*select)();
    } drivers[] = {
        {"FOSSIL", [] { std::string name; PortSelectFossil(name); }},
        {"DigiBoard", [] { std::string text; PortSelectDigiBoard(text); }},
    };
    for (const auto& driver : drivers) {
        SCOPED_TRACE(driver.name);
        driver.select();
        PortOpen(1);
        ASSERT_TRUE(PortReady);
        PortSetSpeed(19200);
        // Both rounds share one line, so the first round's "ab" has to go before the second
        // starts.
        line->delivered.clear();
        line->batchLimit = 1;
        line->setRoom(0);
        PortSendChar('a');
        PortSendChar('b');   // the line holds 'a' and refuses 'b'
        int points = 0;
        // The fifth service point, reached inside PortFlush, gives the line room again; a flush
        // that returned earlier would leave the count below 5.
        int id = pc::AddServicePoll([&] {
            if (++points == 5)
                line->setRoom(std::numeric_limits<std::size_t>::max());
        });
        PortFlush();
        EXPECT_GE(points, 5) << "returned before the line took the byte";
        // 0x3F8 + 5 is COM1's line status register; bit 0x40 is set only when both the holding and
        // the shift register are empty.
        EXPECT_NE(pc::InPort(0x3F8 + 5) & 0x40, 0) << "the transmitter still holds a byte";
        pc::RemoveServicePoll(id);
        // Gives room again even if the poll never got to five, so that the final delivery can be
        // checked either way.
        line->setRoom(std::numeric_limits<std::size_t>::max());
        pc::RunServicePoints();
        line->flush(true);
        EXPECT_EQ(line->delivered, "ab");
        line->batchLimit = 4096;
    }
}

} // namespace
