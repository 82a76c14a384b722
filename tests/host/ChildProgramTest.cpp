// A program run on the door's behalf: it must never read the caller's keys
// (its input is empty even when ours holds bytes), must get none of our
// other descriptors (the caller's socket among them), and its output and
// exit code come back to us.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ChildProgram.h"
#include "tests/support/ScratchDirectory.h"

namespace {

// Our standard input replaced by a pipe holding keys, for the test's span.
class KeysOnStandardInput {
public:
    explicit KeysOnStandardInput(const std::string& keys)
    {
        saved_ = ::dup(0);
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        EXPECT_EQ(::write(ends[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        ::close(ends[1]);
        ::dup2(ends[0], 0);
        ::close(ends[0]);
    }
    ~KeysOnStandardInput()
    {
        ::dup2(saved_, 0);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

} // namespace

TEST(ChildProgramTest, TheChildReadsNoKeysGetsNoOtherDescriptorAndIsHeard)
{
    KeysOnStandardInput keys("caller's keys\n");
    int socketLike = ::open("/dev/null", O_RDONLY);   // inherited, no close-on-exec
    ASSERT_GE(socketLike, 3);
    host::ChildRun run = host::RunChildProgram(
        "/bin/sh", {"-c", "cat; echo out; echo err >&2; ls /proc/self/fd | tr '\\n' ' '; exit 3"});
    ::close(socketLike);
    ASSERT_TRUE(run.started) << run.problem;
    EXPECT_EQ(run.exitCode, 3);
    // Nothing read from our input; output and error both heard; only the
    // three standard descriptors (and ls's own directory) open.
    EXPECT_EQ(run.output.find("caller"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("out\nerr\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("0 1 2 3 "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" 4 "), std::string::npos) << run.output;
    char left[64];
    EXPECT_EQ(::read(0, left, sizeof left), 14) << "the keys are still ours";
}

TEST(ChildProgramTest, AChildThatSaysTooMuchIsCutAndStillWaitedFor)
{
    host::ChildRun run = host::RunChildProgram("/bin/sh", {"-c", "head -c 100000 /dev/zero | tr '\\0' x"});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, std::string(host::ChildOutputLimit, 'x'));
}

TEST(ChildProgramTest, AProgramIsFoundOnAbsolutePathFoldersOnly)
{
    testing_support::ScratchDirectory folder("child-program");
    std::string program = folder.write("kestriva-test-tool", "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    folder.write("not-executable", "");
    EXPECT_EQ(host::FindProgram("kestriva-test-tool", "/nonexistent:" + folder.path()), program);
    EXPECT_EQ(host::FindProgram("not-executable", folder.path()), std::nullopt);
    EXPECT_EQ(host::FindProgram("kestriva-test-tool", ""), std::nullopt);
    EXPECT_EQ(host::FindProgram(program, ""), program) << "a path is taken as it is";
    // A relative folder of PATH (an empty entry is the current directory)
    // is never searched.
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    EXPECT_EQ(host::FindProgram("kestriva-test-tool", ":."), std::nullopt);
    ASSERT_EQ(::chdir(here), 0);
    host::ChildRun missing = host::RunChildProgram(folder.path() + "/none", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.problem.empty());
}
