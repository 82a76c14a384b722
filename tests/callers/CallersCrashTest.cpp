// kill -9 of kestriva-callers add at random moments: the file is always
// the old list or the new one, never a torn one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "tests/callers/CallersProgram.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

using namespace callers_test;

TEST(CallersCrashTest, KillingAddAtRandomMomentsNeverLeavesATornFile)
{
    constexpr int Rounds = 60;
    testing_support::ScratchDirectory scratch("callers-crash");
    std::string file = scratch.file("LASTCALL.BBS");
    std::mt19937 random(9);
    std::size_t records = 0;
    int killedMidway = 0;
    for (int round = 0; round < Rounds; ++round) {
        std::string before = testing_support::ReadHostFile(file);
        pid_t pid = StartCallers({"--file", file, "add", "--name", "Round " + std::to_string(round), "--logon",
                                  "10:00", "--keep", "1000"});
        ::usleep(static_cast<useconds_t>(random() % 4000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        killedMidway += WIFSIGNALED(status);

        std::size_t size = 0;
        std::vector<LastCallRecord> now = RecordsOf(file, &size);
        ASSERT_EQ(size % LastCallRecordSize, 0u) << "torn after round " << round;
        ASSERT_TRUE(now.size() == records || now.size() == records + 1) << now.size() << " after " << records;
        // The old records stay as they were; a new one is the round's call, whole.
        std::string after = testing_support::ReadHostFile(file);
        ASSERT_EQ(after.compare(0, before.size(), before), 0);
        if (now.size() == records + 1) {
            EXPECT_EQ(now.back().UserName, "Round " + std::to_string(round));
            EXPECT_EQ(now.back().LogonTime, "10:00");
        }
        records = now.size();
    }
    // A later add still works and keeps every call so far.
    ASSERT_EQ(RunCallers({"--file", file, "add", "--name", "After", "--keep", "1000"}).exitCode, 0);
    EXPECT_EQ(RecordsOf(file).size(), records + 1);
    RecordProperty("killed_midway", killedMidway);
}
