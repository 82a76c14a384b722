// A telnet caller that sends nothing but IAC NOP while the door waits at its
// prompt: the door takes the commands out of the line and stays the size it
// was, however long the stream goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "host/TelnetFilter.h"
#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

constexpr auto StreamTime = std::chrono::seconds(3);
constexpr long AllowedGrowthKb = 512;

long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string field;
    long value = -1;
    while (status >> field)
        if (field == "VmRSS:" && status >> value)
            return value;
    return -1;
}

TEST(PeerTelnetNopTest, AStreamOfNopsLeavesTheDoorsMemoryFlat)
{
    if (!host::TelnetFilter::Available())
        GTEST_SKIP() << "built without telnet";
    DoorUnderTest door(Transport::TelnetTcp, StandardSetup());
    ASSERT_TRUE(door.start());
    PeerEnd& caller = door.caller();
    ASSERT_TRUE(door.waitForCaller(RipQuery));
    caller.type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(caller.received());

    std::string nops;
    for (int i = 0; i < 256; ++i)
        nops += "\xff\xf1";
    auto stream = [&](std::chrono::steady_clock::duration length) {
        auto until = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < until) {
            caller.type(nops);
            door.waitUntil([] { return false; }, 1);
        }
    };
    stream(std::chrono::milliseconds(300));   // whatever the first commands cost
    long before = residentKb(door.pid());
    stream(StreamTime);
    long after = residentKb(door.pid());
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, AllowedGrowthKb) << "from " << before << " kB to " << after << " kB";

    caller.type(" ");   // the door still takes keys after all that
    EXPECT_TRUE(door.waitForCallerText("Evil")) << "the next page did not come";
}

} // namespace
