// Signals the door does not end on cleanly: those whose default action
// ends a process give the sysop's terminal back first; SIGPIPE is ignored
// for the whole run (a standard error nobody reads costs nothing); a
// signal ignored when the door was started stays ignored.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/PeerHarness.h"

using namespace peers;

namespace {

// SIGQUIT's default action dumps core, so without this limit a passing test could leave a core
// file behind. Resource limits survive exec, and with the hard limit at zero too an unprivileged
// door cannot raise it again.
void noCoreFiles()
{
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

class TerminatingSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminatingSignalTest, TheTerminalIsGivenBackBeforeTheSignalEndsTheDoor)
{
    const int signal = GetParam();
    DoorUnderTest door(Transport::Tcp);
    door.beforeExec(noCoreFiles);
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
    ::kill(door.pid(), signal);
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code) << "the door still runs after signal " << signal;
    // Tidying the terminal must not swallow the signal: SIGQUIT, number 3, has to come out as 131,
    // not as a normal 0.
    EXPECT_EQ(*code, 128 + signal) << "the signal's own action ends the door";
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

INSTANTIATE_TEST_SUITE_P(DefaultActionEnds, TerminatingSignalTest,
                         ::testing::Values(SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGRTMIN + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // sigabbrev_np gives null for real-time signals, so their test name
                             // is built from the number: SIGQUIT becomes QUIT, and where SIGRTMIN
                             // is 34 the last case becomes RealTime35.
                             const char* name = sigabbrev_np(info.param);
                             return name ? std::string(name) : "RealTime" + std::to_string(info.param);
                         });

TEST(SignalDispositionTest, AStandardErrorNobodyReadsLeavesTheExitCodeAlone)
{
    DoorUnderTest door(Transport::Tcp);
    // With its read end closed the pipe has no reader: a write to standard error raises SIGPIPE,
    // or just fails with EPIPE where that signal is ignored.
    door.beforeExec([] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], STDERR_FILENO);
            ::close(ends[1]);
        }
    });
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(Prompt)) << Printable(door.caller().received());
    door.caller().hangUp();
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << "the exit report's failed write ended the door";
}

TEST(SignalDispositionTest, ASigpipeFromOutsideIsIgnored)
{
    DoorUnderTest door(Transport::Tcp);
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt));
    ::kill(door.pid(), SIGPIPE);
    // No exit code within the second means the door still runs; the hang-up below then shows that
    // it can still end normally.
    EXPECT_FALSE(door.waitExit(1000)) << "SIGPIPE ended the door";
    door.caller().hangUp();
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

// As nohup starts a program: SIGHUP ignored.
TEST(SignalDispositionTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    DoorUnderTest door(Transport::Tcp);
    // Exec keeps an ignored signal ignored but resets a handler to the default, so only SIG_IGN
    // can reach the door this way.
    door.beforeExec([] { ::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(door.start(true));
    ASSERT_TRUE(door.waitForCaller(Prompt));
    ::kill(door.pid(), SIGHUP);
    EXPECT_FALSE(door.waitExit(1000)) << "the ignored SIGHUP ended the door";
    ::kill(door.pid(), SIGTERM);
    std::optional<int> code = door.waitExit(PromptExitMs);
    ASSERT_TRUE(code);
    // SIGTERM, not ignored at the start, still ends the door with 128 + 15 = 143; an end by SIGHUP
    // would give 129.
    EXPECT_EQ(*code, 128 + SIGTERM);
    EXPECT_EQ(door.sysopTerminalProblem(), "");
}

} // namespace
