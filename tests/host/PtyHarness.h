#pragma once
// A pseudo terminal for tests: the code under test gets the slave side, the
// test reads everything written to it from the master side (on a thread, so
// that a large draw never blocks on a full pty buffer) and can type into it.
#include <termios.h>

#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace host_test {

class Pty {
public:
    Pty(int columns, int rows);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    termios slaveMode() const;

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
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

bool SameMode(const termios& a, const termios& b);

} // namespace host_test
