// The real door against a caller who floods it: keys the door swallows,
// and telnet negotiation from a caller who never reads what comes back.
// The door keeps its pace and its memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

using Clock = std::chrono::steady_clock;

constexpr char IAC = '\xff', DO = '\xfd', WILL = '\xfb', NOP = '\xf1';

// The resident set of a process, in kB; 0 when it cannot be read.
long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

TEST(PeerFloodTest, KeysTheKeyWaitSwallowsDoNotDelayTheNextKey)
{
    DoorUnderTest door(Transport::Tcp);
    ASSERT_TRUE(door.start()) << "the door never took the line";
    PeerEnd& caller = door.caller();
    ASSERT_TRUE(door.waitForCaller(RipQuery));
    caller.type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(caller.received());

    // Thousands of Ctrl-A and Ctrl-N, then a real key: the door reads them
    // all at its own pace and goes on to the next page.
    std::string keys;
    for (int i = 0; i < 1000; ++i)
        keys += "\x01\x0e";
    caller.type(keys + " ");
    EXPECT_TRUE(door.waitForCallerText("Evil")) << "the next page did not come in time";
    caller.hangUp();
    EXPECT_EQ(door.waitExit(PromptExitMs), 0);
}

TEST(PeerFloodTest, NegotiationFromACallerWhoNeverReadsLeavesTheDoorsMemoryFlat)
{
    constexpr auto FloodTime = std::chrono::seconds(60);
    constexpr auto Settled = std::chrono::seconds(10);   // the sockets' own buffers are full by then
    constexpr long GrowthLimitKb = 4096;

    DoorUnderTest door(Transport::TelnetTcp);
    // The sanitizers' allocator keeps freed memory aside; here it must not.
    door.setEnvironment("ASAN_OPTIONS", "quarantine_size_mb=0");
    ASSERT_TRUE(door.start()) << "the door never took the line";
    PeerEnd& caller = door.caller();
    ASSERT_TRUE(door.waitForCaller(RipQuery));
    caller.type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(caller.received());

    // Options the door refuses, asked for again and again, and no-operations
    // between them; from now on nothing the door sends is read.
    std::string flood;
    for (int option = 24; option < 48; ++option) {
        flood += std::string{IAC, DO, static_cast<char>(option), IAC, WILL, static_cast<char>(option)};
        if (option % 4 == 0)
            flood += std::string{IAC, NOP};
    }
    ::fcntl(caller.fd(), F_SETFL, ::fcntl(caller.fd(), F_GETFL) | O_NONBLOCK);
    auto start = Clock::now();
    auto nextSample = start + Settled;
    long settledKb = 0;
    long largestKb = 0;
    std::size_t sent = 0;
    while (Clock::now() - start < FloodTime) {
        ssize_t put = ::write(caller.fd(), flood.data(), flood.size());
        if (put > 0)
            sent += static_cast<std::size_t>(put);
        else if (put < 0 && errno != EAGAIN && errno != EINTR)
            break;
        pollfd entry{caller.fd(), POLLOUT, 0};
        ::poll(&entry, 1, 20);
        if (Clock::now() >= nextSample) {
            nextSample += std::chrono::milliseconds(100);
            long now = residentKb(door.pid());
            if (settledKb == 0)
                settledKb = now;
            largestKb = std::max(largestKb, now);
        }
    }
    ASSERT_GT(settledKb, 0) << "the door's memory could not be read";
    EXPECT_GT(sent, 1000000u) << "the flood did not reach the door";
    RecordProperty("growth_kb", std::to_string(largestKb - settledKb));
    EXPECT_LT(largestKb - settledKb, GrowthLimitKb)
        << "the door grew from " << settledKb << " kB to " << largestKb << " kB under " << sent << " bytes";

    caller.hangUp();
    EXPECT_EQ(door.waitExit(PromptExitMs), 0);
}

} // namespace
