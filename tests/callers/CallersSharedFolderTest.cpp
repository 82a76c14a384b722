// kestriva-callers in a folder the node users share, on files that are not
// what they seem, and on outputs that fail: through the real program, as a
// hostile user, a careless sysop or a full disk would meet it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/callers/CallersProgram.h"
#include "tests/support/HostCommand.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

using namespace callers_test;
using testing_support::ReadHostFile;
using testing_support::ShellQuoted;

namespace {

namespace fs = std::filesystem;

constexpr uid_t NodeUser = 65534;   // another user than the test's
constexpr int GuardSeconds = 30;    // far beyond any wait of the program
constexpr int TimedOut = -2;

// Runs the program, as another user when one is given, and kills it when
// it has not ended within GuardSeconds (exitCode is then TimedOut).
ProgramRun runGuarded(const std::vector<std::string>& arguments, std::optional<uid_t> user = std::nullopt)
{
    testing_support::ScratchDirectory capture("callers-capture");
    std::string out = capture.file("out"), err = capture.file("err");
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0))
            ::_exit(127);
        std::vector<std::string> argv = {CallersProgram()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> pointers;
        for (std::string& a : argv)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ProgramRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(GuardSeconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.exitCode = TimedOut;
            run.err = ReadHostFile(err);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadHostFile(out);
    run.err = ReadHostFile(err);
    return run;
}

mode_t modeOf(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

bool running(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

int exitOf(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The names in the folder that are left-overs of a change: fresh files.
std::vector<std::string> leftOvers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.find(".new") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

// A folder every node's user may write (0777, as a shared BBS folder is),
// with the list in it.
class SharedFolderTest : public ::testing::Test {
protected:
    testing_support::ScratchDirectory scratch{"callers-shared"};
    std::string list = scratch.file("LASTCALL.BBS");
    std::string lock = list + ".lock";

    void SetUp() override { ::chmod(scratch.path().c_str(), 0777); }

    ProgramRun run(std::vector<std::string> arguments, std::optional<uid_t> user = std::nullopt)
    {
        arguments.insert(arguments.begin(), {"--file", list});
        return runGuarded(arguments, user);
    }
    void addCall(const std::string& name)
    {
        ProgramRun added = run({"add", "--name", name, "--logon", "10:00", "--keep", "1000"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> found;
        for (const LastCallRecord& r : RecordsOf(list))
            found.push_back(r.UserName);
        return found;
    }
    std::vector<bool> hiddenFlags()
    {
        std::vector<bool> found;
        for (const LastCallRecord& r : RecordsOf(list))
            found.push_back(r.Attribute == LastCallHiddenAttribute);
        return found;
    }
};

// An open descriptor holding a lock on the list's lock file, as another
// writer would.
struct HeldLock {
    int fd = -1;
    HeldLock(const std::string& path, int how)
    {
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, how), 0);
    }
    ~HeldLock() { release(); }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

} // namespace

// Another user plants the fixed names a writer might use as links to a
// file of the sysop's: the file stays as it was, the list stays the
// sysop's own regular file, and no file is made where a link points.
TEST_F(SharedFolderTest, APlantedLinkIsNeverFollowed)
{
    addCall("First");
    std::string secret = scratch.write("secret.txt", "the sysop's own file\n");
    ::chmod(secret.c_str(), 0600);
    std::string elsewhere = scratch.file("made-through-a-link");

    ASSERT_EQ(::symlink(secret.c_str(), (list + ".new").c_str()), 0);
    addCall("Second");
    EXPECT_EQ(ReadHostFile(secret), "the sysop's own file\n");
    EXPECT_EQ(modeOf(secret) & 07777, 0600u);
    EXPECT_TRUE(S_ISREG(modeOf(list))) << "the list became a link";
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second"}));

    // A lock planted as a link is refused, not opened nor made.
    ::unlink(lock.c_str());
    ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
    ProgramRun refused = run({"add", "--name", "Third", "--logon", "10:00"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot open the lock file " + lock), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second"}));
    ::unlink(lock.c_str());
    ASSERT_EQ(::symlink(secret.c_str(), lock.c_str()), 0);
    EXPECT_EQ(run({"add", "--name", "Third", "--logon", "10:00"}).exitCode, 1);
    EXPECT_EQ(ReadHostFile(secret), "the sysop's own file\n");
}

// The files a change makes beside the list get the list's mode, whatever
// the umask of the node's user: the list, the lock and every new list.
TEST_F(SharedFolderTest, NewFilesTakeTheListsMode)
{
    testing_support::WriteHostFile(list, "");
    ::chmod(list.c_str(), 0666);
    mode_t before = ::umask(022);
    addCall("First");
    EXPECT_EQ(modeOf(list) & 07777, 0666u);
    EXPECT_EQ(modeOf(lock) & 07777, 0666u);
    ::chmod(list.c_str(), 0640);
    addCall("Second");
    EXPECT_EQ(modeOf(list) & 07777, 0640u);
    ::umask(before);
    EXPECT_TRUE(leftOvers(scratch.path()).empty());
}

// The first node's user made the lock; the next node's user, who may read
// it but not write it, still records the call. A lock read-only to its
// owner serves too.
TEST_F(SharedFolderTest, TheLockServesEveryNodeUser)
{
    addCall("First");
    ::chmod(list.c_str(), 0666);
    ::chmod(lock.c_str(), 0444);
    addCall("Second");
    if (::geteuid() == 0) {
        ::chmod(lock.c_str(), 0644);
        ProgramRun other = run({"add", "--name", "Other Node", "--logon", "10:05"}, NodeUser);
        EXPECT_EQ(other.exitCode, 0) << other.err;
    }
    EXPECT_EQ(names().back(), ::geteuid() == 0 ? "Other Node" : "Second");
}

// A holder that stopped (or never lets go) costs a few seconds and a
// clear message, never a door that waits for ever; the list is as it was.
TEST_F(SharedFolderTest, AStoppedHolderEndsTheWaitWithAMessage)
{
    addCall("First");
    std::string before = ReadHostFile(list);
    HeldLock held(lock, LOCK_EX);
    auto start = std::chrono::steady_clock::now();
    ProgramRun waited = run({"add", "--name", "Second", "--logon", "10:00"});
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    ASSERT_NE(waited.exitCode, TimedOut) << "the add waited for ever";
    EXPECT_EQ(waited.exitCode, 1);
    EXPECT_NE(waited.err.find(lock + ": another kestriva-callers has held the lock for 5 seconds"),
              std::string::npos)
        << waited.err;
    EXPECT_GE(seconds.count(), 4) << "it gave up without waiting";
    EXPECT_EQ(ReadHostFile(list), before);
}

// The lock is exclusive: a change waits while anyone holds it, even a
// reader's shared lock, and goes on when it is released.
TEST_F(SharedFolderTest, AChangeWaitsWhileTheLockIsHeld)
{
    addCall("First");
    std::string before = ReadHostFile(list);
    for (int how : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(how == LOCK_SH ? "shared" : "exclusive");
        HeldLock held(lock, how);
        pid_t pid = StartCallers({"--file", list, "add", "--name", "Waiting", "--logon", "10:00", "--keep", "1000"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(running(pid)) << "the add ran while the lock was held";
        EXPECT_EQ(ReadHostFile(list), before);
        held.release();
        EXPECT_EQ(exitOf(pid), 0);
        EXPECT_EQ(names().back(), "Waiting");
        before = ReadHostFile(list);
    }
}

// Adds that overlap (all of them started and waiting at once, shown by
// holding the lock until they are) each hold the lock alone: every call
// is in the list once, none lost to another writer's list.
TEST_F(SharedFolderTest, OverlappingAddsLoseNoCall)
{
    constexpr int Writers = 8;
    addCall("First");
    HeldLock held(lock, LOCK_EX);
    std::vector<pid_t> writers;
    for (int i = 0; i < Writers; ++i)
        writers.push_back(StartCallers({"--file", list, "add", "--name", "Writer " + std::to_string(i), "--logon",
                                        "10:00", "--keep", "1000"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (pid_t pid : writers)
        EXPECT_TRUE(running(pid)) << "a writer did not wait for the lock";
    held.release();
    for (pid_t pid : writers)
        EXPECT_EQ(exitOf(pid), 0);
    std::vector<std::string> found = names();
    ASSERT_EQ(found.size(), Writers + 1u);
    for (int i = 0; i < Writers; ++i)
        EXPECT_EQ(std::count(found.begin(), found.end(), "Writer " + std::to_string(i)), 1) << i;
}

// The new list is on the disk before it takes the list's name, and the
// folder's new entry after (seen in the program's own system calls).
TEST_F(SharedFolderTest, TheNewListReachesTheDiskBeforeTheRename)
{
    addCall("First");
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    std::string trace = scratch.file("trace");
    std::string command = "strace -f -y -qq -o " + ShellQuoted(trace) +
                          " -e trace=fsync,fdatasync,rename,renameat,renameat2 " +
                          ShellQuoted(CallersProgram()) + " --file " + ShellQuoted(list) +
                          " add --name Second --logon 10:00 </dev/null";
    testing_support::CommandRun traced = testing_support::RunCommand(command);
    if (traced.code != 0 && traced.output.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "tracing is not allowed here: " << traced.output;
    ASSERT_EQ(traced.code, 0) << traced.output;
    std::istringstream lines(ReadHostFile(trace));
    enum { Writing, Synced, Renamed, FolderSynced } step = Writing;
    for (std::string line; std::getline(lines, line);) {
        bool aboutNew = line.find("LASTCALL.BBS.new") != std::string::npos;
        if (step == Writing && aboutNew && line.find("fsync(") != std::string::npos)
            step = Synced;
        else if (line.find("rename") != std::string::npos && aboutNew)
            step = step == Synced ? Renamed : Writing;
        else if (step == Renamed && line.find("fsync(") != std::string::npos &&
                 line.find("<" + scratch.path() + ">") != std::string::npos)
            step = FolderSynced;
    }
    EXPECT_EQ(step, FolderSynced) << ReadHostFile(trace);
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second"}));
}

// A list that may not be written is left as it is by every change, as the
// door's own file layer refuses to write a read-only file.
TEST_F(SharedFolderTest, AReadOnlyListIsRefused)
{
    addCall("First");
    ::chmod(list.c_str(), 0444);
    std::string before = ReadHostFile(list);
    for (std::vector<std::string> change : std::vector<std::vector<std::string>>{
             {"add", "--name", "Second"}, {"end"}, {"hide", "First"}, {"remove", "1"}}) {
        ProgramRun refused = run(change);
        EXPECT_EQ(refused.exitCode, 1) << change[0];
        EXPECT_NE(refused.err.find(list + " is read-only (mode 0444); nothing was changed"), std::string::npos)
            << refused.err;
        EXPECT_EQ(ReadHostFile(list), before) << change[0];
        EXPECT_EQ(modeOf(list) & 07777, 0444u);
    }
    ::chmod(list.c_str(), 0644);
    if (::geteuid() == 0) {
        ProgramRun other = run({"add", "--name", "Second"}, NodeUser);
        EXPECT_EQ(other.exitCode, 1) << "a list another user may not write";
        EXPECT_NE(other.err.find("may not change " + list), std::string::npos) << other.err;
        EXPECT_EQ(ReadHostFile(list), before);
    }
}

// --file and --hide-file that are a device, a pipe or a folder: refused at
// once with a message, never read for ever, waited on, or taken for an
// empty list (which would write the hidden callers visible).
TEST_F(SharedFolderTest, OnlyRegularFilesAreRead)
{
    addCall("First");
    std::string before = ReadHostFile(list);
    std::string pipe = scratch.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    std::string folder = scratch.makeDirectory("folder");
    for (const std::string& odd : {std::string("/dev/zero"), pipe, folder}) {
        SCOPED_TRACE(odd);
        for (std::vector<std::string> command : std::vector<std::vector<std::string>>{
                 {"list"}, {"list", "--json"}, {"add", "--name", "Someone"}}) {
            command.insert(command.begin(), {"--file", odd});
            ProgramRun refused = runGuarded(command);
            EXPECT_EQ(refused.exitCode, 1) << command[2] << ": " << refused.err;
            EXPECT_NE(refused.err.find(odd + " is not a regular file"), std::string::npos) << refused.err;
        }
        ProgramRun hidden = run({"add", "--name", "The Sysop", "--hide-file", odd});
        EXPECT_EQ(hidden.exitCode, 1) << hidden.err;
        EXPECT_NE(hidden.err.find("cannot read the file of hidden callers " + odd), std::string::npos)
            << hidden.err;
        EXPECT_EQ(ReadHostFile(list), before);
        EXPECT_FALSE(fs::exists(odd + ".lock")) << "a lock file beside it";
        ::unlink((odd + ".lock").c_str());
    }

    // A file of hidden callers of a size no list of names has.
    std::string huge = scratch.write("huge.txt", std::string((1 << 20) + 1, 'x'));
    ProgramRun tooLarge = run({"add", "--name", "X", "--hide-file", huge});
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_NE(tooLarge.err.find("larger than 1 MiB"), std::string::npos) << tooLarge.err;
    EXPECT_EQ(ReadHostFile(list), before);

    // A list of more records than any change keeps is refused before it is
    // read (the file is sparse: it costs no disk).
    std::string vast = scratch.file("VAST.BBS");
    int fd = ::open(vast.c_str(), O_WRONLY | O_CREAT, 0666);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(1000001 * LastCallRecordSize)), 0);
    ::close(fd);
    ProgramRun vastAdd = runGuarded({"--file", vast, "add", "--name", "X"});
    EXPECT_EQ(vastAdd.exitCode, 1);
    EXPECT_NE(vastAdd.err.find("holds 1000001 records, more than the 1000000 kestriva-callers keeps"),
              std::string::npos)
        << vastAdd.err;
}

// Hidden callers are found as the list holds their names: cut to the
// record's 35 characters, and without regard to case for the code page's
// own letters too. Only the same name matches.
TEST_F(SharedFolderTest, HiddenNamesMatchAsTheRecordHoldsThem)
{
    const std::string longName = "Somebody With A Name Far Longer Than Thirty-Five";
    scratch.write("hidden.txt", "JÖRG MÜLLER\r\n" + longName + "\r\n");
    struct Case {
        std::string name, hideName;
        bool hidden;
    };
    const std::vector<Case> cases = {
        {"Jörg Müller", "JÖRG MÜLLER", true},
        {"ÅSA ÇELIK ÑUÑEZ", "åsa çelik ñuñez", true},
        {"Émile Æbersold", "éMILE æBERSOLD", true},
        {longName, longName, true},
        {longName.substr(0, 35), longName + " Jr.", true},
        {"Jorg Muller", "JÖRG MÜLLER", false},
        {"Bobby", "Bob", false},
    };
    for (const Case& c : cases) {
        ProgramRun added = run({"add", "--name", c.name, "--logon", "10:00", "--keep", "1000", "--hide-name",
                                c.hideName});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    ProgramRun byFile = run({"add", "--name", "jörg müller", "--logon", "10:01", "--keep", "1000", "--hide-file",
                             scratch.file("hidden.txt")});
    ASSERT_EQ(byFile.exitCode, 0) << byFile.err;
    std::vector<bool> expected;
    for (const Case& c : cases)
        expected.push_back(c.hidden);
    expected.push_back(true);
    EXPECT_EQ(hiddenFlags(), expected);

    // hide and unhide find a caller the same way; a message names the
    // caller in the terminal's UTF-8.
    ASSERT_EQ(run({"unhide", "jörg müller"}).exitCode, 0);
    EXPECT_FALSE(hiddenFlags()[0]);
    EXPECT_FALSE(hiddenFlags().back());
    ProgramRun missing = run({"hide", "Zoë Nobody"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no call of Zoë Nobody\n"), std::string::npos) << missing.err;
}

// A file-size limit stops the write with "File too large", not the
// program: the list stays whole and no fresh file is left beside it.
TEST_F(SharedFolderTest, AFileSizeLimitIsAWriteErrorThatLeavesNothing)
{
    for (int i = 0; i < 40; ++i)
        addCall("Caller " + std::to_string(i));
    std::string before = ReadHostFile(list);
    testing_support::CommandRun limited = testing_support::RunCommand(
        "prlimit --fsize=4096 " + ShellQuoted(CallersProgram()) + " --file " + ShellQuoted(list) +
        " add --name Over --keep 1000");
    EXPECT_EQ(limited.code, 1) << limited.output;
    EXPECT_NE(limited.output.find("File too large"), std::string::npos) << limited.output;
    EXPECT_EQ(ReadHostFile(list), before);
    EXPECT_TRUE(leftOvers(scratch.path()).empty());
}

// list on an output that cannot take it (a full disk, a closed output) is
// an error, not a listing that seemed to work.
TEST_F(SharedFolderTest, AListingThatCannotBeWrittenFails)
{
    addCall("First");
    for (const char* json : {"", " --json"}) {
        for (const char* output : {">/dev/full", ">&-"}) {
            SCOPED_TRACE(std::string(json) + output);
            testing_support::CommandRun listing = testing_support::RunCommand(
                ShellQuoted(CallersProgram()) + " --file " + ShellQuoted(list) + " list" + json + " " + output);
            EXPECT_EQ(listing.code, 1);
            EXPECT_NE(listing.output.find("kestriva-callers: cannot write the list to standard output: "),
                      std::string::npos)
                << listing.output;
        }
    }
}

// A name of nothing but spaces, or nothing at all, is no caller's name.
TEST_F(SharedFolderTest, AnEmptyNameIsRefused)
{
    addCall("First");
    std::string before = ReadHostFile(list);
    for (const std::string& name : {std::string(), std::string("   ")}) {
        ProgramRun refused = run({"add", "--name", name});
        EXPECT_EQ(refused.exitCode, 2) << "\"" << name << "\"";
        EXPECT_NE(refused.err.find("kestriva-callers: --name \"" + name + "\" holds no caller's name"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(ReadHostFile(list), before);
    }
}
