// The speed the door sets reaches a real tty (a pty here) at the rate the
// chosen driver asks the chip for, not rounded to a fixed speed code.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "comm/PortLayer.h"
#include "host/ExactLineSpeed.h"
#include "dos/DosProcess.h"
#include "dos/Int14Chain.h"
#include "tests/support/TestMachine.h"

namespace {

class LineSpeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        ::close(master);
        ::close(slave);
    }

    // The pty's rate after a door-style open of COM1 and PortSetSpeed(bps).
    uint32_t rateAfterSetting(int32_t bps, bool fossil)
    {
        testing_support::BootTestMachine();
        pc::SetTestEnvironment("KESTRIVA_COM1", ::ttyname(slave));
        PortLayerReset();
        if (fossil) {
            std::string name;
            PortSelectFossil(name);
        } else {
            PortSelectInternal();
        }
        PortOpen(1);
        EXPECT_TRUE(PortReady);
        PortSetSpeed(bps);
        PortCarrier();   // a register access: the chip hands its setting to the line
        uint32_t rate = host::LineSpeedOf(slave);
        PortClose(1);
        return rate;
    }

    int master = -1;
    int slave = -1;
};

TEST_F(LineSpeedTest, TheRateTheDriverAsksForIsTheTtysRate)
{
    struct Case {
        int32_t bps;
        uint32_t internal;   // the divisor's rate
        uint32_t fossil;     // the rate of the FOSSIL's speed code
    } cases[] = {
        {2400, 2400, 2400},     {9600, 9600, 9600},       {14400, 14400, 19200},
        {19200, 19200, 19200},  {28800, 28800, 38400},    {38400, 38400, 38400},
        {57600, 57600, 57600},  {115200, 115200, 115200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rateAfterSetting(c.bps, false), c.internal) << c.bps << " through the internal driver";
        EXPECT_EQ(rateAfterSetting(c.bps, true), c.fossil) << c.bps << " through the FOSSIL";
    }
}

} // namespace
