#pragma once
// A pseudo terminal for tests: the code under test gets the slave side (by
// descriptor, or by path for a program that opens it), the test holds the
// master. The test may read the master as it likes (take it) or have
// everything sent to the slave collected on a thread, so that a large draw
// never blocks on a full pty buffer. The test keeps a slave descriptor of
// its own, so that the master never reads EIO before the code under test
// opens the line, and so that it can look at the line's modes.
#include <termios.h>

#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace testing_support {

class TestPty {
public:
    explicit TestPty(int columns = 80, int rows = 25);
    ~TestPty();
    TestPty(const TestPty&) = delete;
    TestPty& operator=(const TestPty&) = delete;

    int master() const { return master_; }
    // Hands the master over: whoever takes it closes it.
    int takeMaster();
    int slave() const { return slave_; }
    const std::string& path() const { return path_; }
    termios modes() const;
    // Closes the test's own slave descriptor (the code under test holds one).
    void closeSlave();

    // Starts collecting what the slave side is sent. A test that forks
    // starts it after the fork, so that the child is not forked mid-read.
    void startReading();
    // Closes the slave side (a child must have closed or exited too) and
    // returns everything that was written to it.
    std::string finish();

    // Types bytes at the terminal.
    void type(std::string_view bytes);
    // Waits (up to a generous limit) until the slave side has input.
    bool waitForInput();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

// Every flag, control character and speed the same.
bool SameMode(const termios& a, const termios& b);
// The terminal modes a door must give back: flags and the keys that matter.
bool SameTerminalModes(const termios& a, const termios& b);

} // namespace testing_support
