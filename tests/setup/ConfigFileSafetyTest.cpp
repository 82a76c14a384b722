/*
 * Runs the whole setup program against a data file that is missing, short, read-only or unable to
 * take a write, and checks that it stops with the matching DOS error and leaves the file's
 * contents intact. Each SetupRun owns a data file and a queue of key steps. A step's callback runs
 * once its keys have been handled, which is how a test changes the file or a process limit at a
 * chosen moment. Nothing happens until run() or runToEnd() is called, so all steps must be queued
 * first.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "tests/setup/SetupHarness.h"
#include "tests/support/TestMachine.h"

using namespace setup_test;
using kestriva::ConfigRecord;

namespace {

const Keys OpenMenuOne = Enter;
const Keys OpenMenuTwo = Down + Enter;
// Stored in the file behind the record, so a save that truncates the file or writes too far shows
// up in ExpectFileHolds.
const std::string Tail = "later bytes";

std::string Reports(const SetupRun& run)
{
    std::string all;
    for (const std::string& line : run.exitReports)
        all += line + "\n";
    return all;
}

// An empty code means the program never stopped. The ASSERT leaves only this helper, so a caller's
// later checks still run after it fails.
void ExpectIoError(const SetupRun& run, std::optional<int> code, int dosError, const std::string& what)
{
    ASSERT_TRUE(code.has_value()) << "the program went on";
    EXPECT_EQ(*code, dosError);
    EXPECT_NE(Reports(run).find("KESTRIVA.DAT"), std::string::npos) << Reports(run);
    EXPECT_NE(Reports(run).find(what), std::string::npos) << Reports(run);
}

TEST(ConfigFileSafety, MissingOrShortFileStopsTheProgramWhenAMenuOpens)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> spoil;
        Keys open;
        int error;
        std::string what;
    };
    // A missing file gives error 2 when it is opened. The short file opens, but its 2356 bytes
    // don't fill a record, so the read fails with 100, as it does for the empty one.
    const Case cases[] = {
        {"missing, first menu", [](const std::string& p) { std::filesystem::remove(p); }, OpenMenuOne, 2, "file not found"},
        {"missing, second menu", [](const std::string& p) { std::filesystem::remove(p); }, OpenMenuTwo, 2, "file not found"},
        {"short", [](const std::string& p) { WriteBytes(p, ImageBytes(ValidRecord()).substr(0, 2356)); }, OpenMenuOne, 100,
         "disk read error"},
        {"empty", [](const std::string& p) { WriteBytes(p, ""); }, OpenMenuTwo, 100, "disk read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupRun run;
        c.spoil(run.dataPath());
        run.step(c.open);
        ExpectIoError(run, run.run(), c.error, c.what);
    }
}

TEST(ConfigFileSafety, FileGoneBeforeAnEnterStopsTheProgram)
{
    SetupRun run;
    // The file goes only after the menu has opened, so the error must come from the access made at
    // the next Enter.
    run.step(OpenMenuOne, [&] { std::filesystem::remove(run.dataPath()); });
    run.step(Downs(2) + Enter);
    ExpectIoError(run, run.run(), 2, "file not found");
    EXPECT_FALSE(std::filesystem::exists(run.dataPath()));   // never created
}

TEST(ConfigFileSafety, ReadOnlyFileIsRefusedBeforeTheEditorRuns)
{
    SetupRun run(ValidRecord(), Tail);
    // Reading stays allowed, so the menu still opens and shows its values. The refusal has to come
    // at the Enter on the first item, before the typed "x" reaches an editor.
    std::filesystem::permissions(run.dataPath(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    run.step(OpenMenuOne + Enter + Typed("x") + Enter);
    std::optional<int> code = run.run();
    ExpectIoError(run, code, 5, "file access denied");
    // The path editor never drew its placeholder.
    EXPECT_EQ(TextAt(23, 3, 16), "C:\\BBS\\KESTRIVA\\");
    EXPECT_EQ(TextAt(73, 3, 1), " ");
    ExpectFileHolds(run, ValidRecord(), Tail);
}

TEST(ConfigFileSafety, FullDiskStopsTheProgramAtTheSave)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    SetupRun run;
    std::filesystem::remove(run.dataPath());
    std::filesystem::create_symlink("/dev/full", run.dataPath());   // reads as zeros, every write fails
    // Enter on the third item switches LOCAL CALLS and saves at once, with no editor in between.
    run.step(OpenMenuOne + Downs(2) + Enter);
    ExpectIoError(run, run.run(), 101, "disk write error");
}

// A write that stops half way (here the file size limit cuts it inside the
// LOCAL CALLS text) must not leave half a record behind.
TEST(ConfigFileSafety, AWriteThatFailsHalfWayPutsTheOldRecordBack)
{
    SetupRun run(ValidRecord(), Tail);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Crossing the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // becomes an ordinary failed write that the program can handle.
    sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
    bool limited = false;
    run.step(OpenMenuOne + Downs(2), [&] {
        // Only the soft limit is lowered, since an unprivileged process can't raise a hard limit
        // again.
        rlimit tight = before;
        tight.rlim_cur = 771;   // the record's offset 771 lies inside "SHOW THEM"
        limited = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    });
    run.step(Enter);
    std::optional<int> code = run.run();
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, previous);
    // Checked only after the limit and the signal handler are back, because a failing ASSERT
    // leaves the test at once and would pass both on to the tests that follow.
    ASSERT_TRUE(limited);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_NE(Reports(run).find("KESTRIVA.DAT"), std::string::npos) << Reports(run);
    // The limit is still in force while the program puts the record back. That can work because
    // bytes from offset 771 on were never overwritten, and those before it may still be written.
    ExpectFileHolds(run, ValidRecord(), Tail);
}

std::size_t OpenDescriptors()
{
    // The directory iterator holds a descriptor of its own, which is counted too. It adds the same
    // to both measurements, so comparing them stays valid.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(ConfigFileSafety, NoHandleStaysOpenOnceAMenuIsLeft)
{
    SetupRun run(ValidRecord(), Tail);
    std::size_t atStart = 0;
    run.keys().atFirstWait([&] { atStart = OpenDescriptors(); });
    // Each menu makes one save before Esc leaves it, so a handle kept open by either would raise
    // the count above the one taken at the main menu.
    run.step(OpenMenuOne + Downs(2) + Enter + Esc + OpenMenuTwo + Downs(6) + Enter + Esc,
             [&] { EXPECT_EQ(OpenDescriptors(), atStart); });
    run.step(Esc);
    run.runToEnd(0);
    ConfigRecord want = ValidRecord();
    want.LocalCalls.assign("HiDE THEM");
    want.PromptEffect = 1;
    ExpectFileHolds(run, want, Tail);
}

} // namespace
