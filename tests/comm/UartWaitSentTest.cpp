// The wait for the transmitter against the machine's own UART, on a line
// that stops taking output for a while: the wait must reach a defined point
// in every round, or the interrupt that drains the ring never comes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "comm/UartDriver.h"
#include "machine/DefinedPoints.h"
#include "tests/support/MemorySerialLine.h"
#include "tests/support/TestMachine.h"

namespace {

// A wait that never reaches a defined point hangs: the watchdog ends the
// test with a failure instead.
constexpr unsigned WatchdogSeconds = 20;

TEST(UartWaitSentTest, OutputQueuedBehindAFullLineDrainsWhileTheWaitPolls)
{
    testing_support::BootTestMachine();
    testing_support::MemorySerialLine* line = testing_support::PlugMemoryLine();
    line->setRoom(0);   // the caller takes nothing for now
    UartInitialize();
    ASSERT_TRUE(UartOpen(1, 256, 256));

    const std::string text(100, 'k');   // more than the line's batch holds
    for (char c : text)
        UartWriteChar(1, static_cast<uint8_t>(c));
    ASSERT_LT(line->delivered.size() + line->pendingOutput(), text.size()) << "nothing is left in the ring";

    int points = 0;
    int poll = pc::AddServicePoll([&] {
        if (++points == 200)
            line->setRoom(std::string::npos);   // the caller reads again
    });
    ::alarm(WatchdogSeconds);
    UartWaitSent(1);
    ::alarm(0);
    pc::RemoveServicePoll(poll);

    EXPECT_GE(points, 200);
    line->flush(true);
    EXPECT_EQ(line->delivered, text);
    UartClose(1);
}

} // namespace
