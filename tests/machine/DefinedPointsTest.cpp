// The defined points on the host clock: what an idle wait remembers of the
// descriptors it saw, what it does with a line that woke it, what idle
// calls cost after the program's own waits, that a line which tells its
// news still has its interrupts delivered at the access that raises them,
// and what a walk does when a device or poll leaves during it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "machine/Clock.h"
#include "dos/Console.h"
#include "machine/Interrupts.h"
#include "machine/IoBus.h"
#include "machine/Registers.h"
#include "machine/SerialBoard.h"
#include "machine/DefinedPoints.h"
#include "tests/support/CallerLine.h"
#include "tests/support/TestMachine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t Com1 = 0x3F8;
constexpr uint16_t LineStatus = Com1 + 5;
constexpr uint8_t DataReady = 0x01;
constexpr uint8_t Com1Vector = 0x0C;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class DefinedPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        pc::UseHostClock();
    }
    void TearDown() override
    {
        for (int fd : pipe_)
            if (fd >= 0)
                ::close(fd);
    }

    // A descriptor that is readable and stays so: nobody reads it.
    int readableDescriptor()
    {
        if (::pipe(pipe_) != 0 || ::write(pipe_[1], "x", 1) != 1)
            ADD_FAILURE() << "no pipe";
        return pipe_[0];
    }

    int pipe_[2] = {-1, -1};
};

TEST_F(DefinedPointsTest, AWokenDescriptorIsRememberedOnceHoweverManyWaitsSeeIt)
{
    int fd = readableDescriptor();
    pc::AddIdleDescriptor(fd);
    for (int wait = 0; wait < 1000; ++wait)
        pc::IdleWait(0);
    EXPECT_TRUE(pc::TakeDescriptorWoke(fd));
    EXPECT_FALSE(pc::TakeDescriptorWoke(fd)) << "each wait left an entry behind";

    pc::IdleWait(0);
    pc::RemoveIdleDescriptor(fd);
    EXPECT_FALSE(pc::TakeDescriptorWoke(fd)) << "a descriptor no longer watched";
    EXPECT_FALSE(pc::TakeDescriptorWoke(fd + 100)) << "a descriptor never watched";
}

TEST_F(DefinedPointsTest, AnIdleWaitWokenByTheCallerTakesWhatTheCallerSent)
{
    testing_support::CallerLine caller(1);
    pc::InPort(LineStatus);   // plugs the line
    for (int round = 0; round < 5; ++round) {
        pc::RunServicePoints();   // finds nothing: the line would not look again for a while
        caller.type("k");
        auto start = Clock::now();
        pc::IdleWait(1000);
        EXPECT_LT(millisecondsSince(start), 500) << "the wait did not wake for the caller";
        // Read without a defined point of its own: only the wait's service
        // can have taken the byte.
        EXPECT_TRUE(pc::SerialPort(0).read(LineStatus) & DataReady) << "round " << round;
        pc::SerialPort(0).read(Com1);
    }
}

void dosIdle()
{
    pc::Registers regs;
    pc::Intr(0x28, regs);
}

TEST_F(DefinedPointsTest, IdleCallsGiveBackWhatTheProgramsOwnWaitsHaveNot)
{
    // Right after a wait of the program's own, the idle call costs no time.
    dos::console::Delay(30);
    auto start = Clock::now();
    dosIdle();
    EXPECT_LT(millisecondsSince(start), 10);

    // Idle calls in a loop that never waits each give back their 20 ms.
    start = Clock::now();
    for (int call = 0; call < 5; ++call)
        dosIdle();
    EXPECT_GE(millisecondsSince(start), 95);
}

TEST_F(DefinedPointsTest, ShortDelaysInALoopTakeWhatTheySay)
{
    constexpr int Rounds = 50;
    auto start = Clock::now();
    for (int round = 0; round < Rounds; ++round)
        dos::console::Delay(2);
    double elapsed = millisecondsSince(start);
    EXPECT_GE(elapsed, Rounds * 2 - 2);
    EXPECT_LT(elapsed, Rounds * 2 + 40);
}

int transmitterInterrupts = 0;
void countTransmitterInterrupt()
{
    ++transmitterInterrupts;
    pc::InPort(Com1 + 2);         // identification: the transmitter's is taken
    pc::OutPort(Com1 + 1, 0x00);  // and not asked for again
    pc::OutPort(0x20, 0x20);
}

TEST_F(DefinedPointsTest, ALineThatTellsItsNewsHasItsInterruptDeliveredAtTheAccessThatRaisesIt)
{
    testing_support::CallerLine caller(1);
    pc::InPort(LineStatus);
    pc::RunServicePoints();
    pc::SetIntVec(Com1Vector, &countTransmitterInterrupt);
    pc::OutPort(Com1 + 4, 0x0B);
    pc::OutPort(0x21, pc::InPort(0x21) & ~0x10);
    for (int round = 1; round <= 3; ++round) {
        pc::OutPort(Com1 + 1, 0x02);   // the holding register is empty: raised at once
        EXPECT_EQ(transmitterInterrupts, round) << "not at the write that enabled it";
    }

    pc::DisableInterrupts();
    pc::OutPort(Com1 + 1, 0x02);
    for (int access = 0; access < 10; ++access)
        pc::InPort(LineStatus);
    EXPECT_EQ(transmitterInterrupts, 3) << "delivered with interrupts disabled";
    pc::EnableInterrupts();
    EXPECT_EQ(transmitterInterrupts, 4) << "not when interrupts were enabled";
    pc::SetIntVec(Com1Vector, nullptr);
}

// A device served at the points below; it leaves once it has been served.
std::string* walkLog = nullptr;
int leavingDeviceId = 0;
void serveLeavingDevice(pc::PointKind)
{
    *walkLog += "e";
    pc::RemoveServicePoll(leavingDeviceId);
}

TEST_F(DefinedPointsTest, EntriesThatLeaveDuringAWalkLeaveEveryOtherServedOncePerPoint)
{
    std::string log;
    walkLog = &log;
    std::map<char, int> ids;
    auto poll = [&](char name, std::function<void()> also) {
        ids[name] = pc::AddServicePoll([&log, name, also] {
            log.push_back(name);
            if (also)
                also();
        });
    };
    // a leaves at once; b takes c (after it) away, d takes b (before it);
    // the device e leaves after its first service; f stays.
    poll('a', [&] { pc::RemoveServicePoll(ids['a']); });
    poll('b', [&] { pc::RemoveServicePoll(ids['c']); });
    poll('c', nullptr);
    poll('d', [&] { pc::RemoveServicePoll(ids['b']); });
    leavingDeviceId = pc::AddServicedDevice(serveLeavingDevice);
    poll('f', nullptr);

    pc::RunServicePoints();
    EXPECT_EQ(log, "abdef") << "the first point";
    log.clear();
    pc::RunServicePoints();
    EXPECT_EQ(log, "df") << "the next point";
    for (const auto& [name, id] : ids)
        pc::RemoveServicePoll(id);
    walkLog = nullptr;
}

} // namespace
