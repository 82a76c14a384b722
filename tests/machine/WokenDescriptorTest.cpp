// Descriptors an idle wait found readable: each is noted once until it is
// taken, however often it wakes the machine meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include "machine/Clock.h"
#include "machine/DefinedPoints.h"
#include "tests/support/TestMachine.h"

namespace {

TEST(WokenDescriptorTest, ADescriptorThatKeepsWakingIsNotedOnce)
{
    testing_support::BootTestMachine();
    pc::UseHostClock();   // the test clock never polls descriptors
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "x", 1), 1);   // readable from now on
    pc::AddIdleDescriptor(ends[0]);
    for (int wait = 0; wait < 1000; ++wait)
        pc::IdleWait(0);
    EXPECT_TRUE(pc::TakeDescriptorWoke(ends[0]));
    EXPECT_FALSE(pc::TakeDescriptorWoke(ends[0])) << "noted more than once";
    pc::RemoveIdleDescriptor(ends[0]);
    ::close(ends[0]);
    ::close(ends[1]);
    testing_support::BootTestMachine();
}

// The wait that found nothing says so once, so that the line it watched is
// not read right after it; a wait that finds input says that instead.
TEST(WokenDescriptorTest, AWaitThatFoundNothingToReadSaysSoOnce)
{
    testing_support::BootTestMachine();
    pc::UseHostClock();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    pc::AddIdleDescriptor(ends[0]);
    pc::IdleWait(1);
    EXPECT_FALSE(pc::TakeDescriptorWoke(ends[0]));
    EXPECT_TRUE(pc::TakeDescriptorQuiet(ends[0]));
    EXPECT_FALSE(pc::TakeDescriptorQuiet(ends[0])) << "noted more than once";

    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    pc::IdleWait(1);
    EXPECT_FALSE(pc::TakeDescriptorQuiet(ends[0])) << "quiet though the wait found input";
    EXPECT_TRUE(pc::TakeDescriptorWoke(ends[0]));
    pc::RemoveIdleDescriptor(ends[0]);
    ::close(ends[0]);
    ::close(ends[1]);
    testing_support::BootTestMachine();
}

} // namespace
