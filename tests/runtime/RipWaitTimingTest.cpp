// The RIP question of the start-up on the host clock, to a caller that never
// answers: the wait takes what its own timings give it (222 ms, then 667
// rounds of 2 ms), and the idle calls it makes every 50 rounds add nothing
// on top, since the rounds have already given the time back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "comm/PortLayer.h"
#include "machine/Clock.h"
#include "dos/Console.h"
#include "runtime/DoorSession.h"
#include "runtime/DoorStartup.h"
#include "runtime/EnvironmentDetection.h"
#include "tests/support/CallerLine.h"
#include "tests/support/TestMachine.h"

namespace {

constexpr double TimingsMs = 222 + 667 * 2;
// Room for a loaded machine (a core shared four ways adds about 150 ms);
// the idle calls alone once added 260 ms.
constexpr double LeewayMs = 240;

TEST(RipWaitTimingTest, ASilentCallerWaitsOnlyAsLongAsTheRoundsSay)
{
    testing_support::BootTestMachine();
    DoorProgramInitialize();
    auto caller = std::make_unique<testing_support::CallerLine>(1);
    DoorSession.LocalMode = false;
    DoorSession.StatusLineOn = false;
    DoorSession.ComPort = 1;
    PortSelectInternal();
    PortOpen(1);
    PortSetSpeed(38400);
    ASSERT_TRUE(PortReady);
    pc::UseHostClock();

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DetectRip());
    double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed, TimingsMs - 5);
    EXPECT_LT(elapsed, TimingsMs + LeewayMs);

    PortClose(1);
}

} // namespace
