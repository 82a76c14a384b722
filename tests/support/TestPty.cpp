/*
 * Opens a pseudo terminal and plays the person at its master side. type writes keystrokes, while
 * an optional thread gathers output under a mutex until reading fails or ends. That thread stops
 * once every slave descriptor is closed, so finish and the destructor close the test's own one
 * before they join it.
 */
#include "tests/support/TestPty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testing_support {

TestPty::TestPty(int columns, int rows)
{
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    // A program the test starts gets the line only where the test puts it.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    path_ = ::ttyname(slave_);
}

TestPty::~TestPty()
{
    closeSlave();
    if (reader_.joinable())
        reader_.join();
    // Closed after the join, because the reader thread uses this descriptor until it returns.
    if (master_ >= 0)
        ::close(master_);
}

int TestPty::takeMaster()
{
    int fd = master_;
    // The -1 tells the destructor that the descriptor now belongs to the caller. Reading and
    // typing here use master_ too, so they can't follow this call.
    master_ = -1;
    return fd;
}

termios TestPty::modes() const
{
    // Zeroed first, so a failed query, as after closeSlave, yields all zeros rather than stray
    // memory.
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes;
}

void TestPty::startReading()
{
    reader_ = std::thread([this] {
        char buffer[4096];
        for (;;) {
            ssize_t count = ::read(master_, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return;   // EIO once every slave descriptor is closed
            // Taken only after read returns, so the lock is never held while waiting for output.
            std::lock_guard<std::mutex> lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(count));
        }
    });
}

std::string TestPty::finish()
{
    closeSlave();
    if (reader_.joinable())
        reader_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

void TestPty::type(std::string_view bytes)
{
    // A write may take only part of the bytes: if 3 of 10 go out, the next pass sends the other 7.
    while (!bytes.empty()) {
        ssize_t count = ::write(master_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            throw std::runtime_error("cannot type at the pty");
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

bool TestPty::waitForInput()
{
    // Waits at most 10000 ms. While the line is in canonical mode, typed bytes count as input only
    // once a line is complete.
    pollfd ready{slave_, POLLIN, 0};
    return ::poll(&ready, 1, 10000) > 0;
}

void TestPty::closeSlave()
{
    if (slave_ >= 0)
        ::close(slave_);
    // Marks it closed, so a later call from finish or the destructor can't close a reused
    // descriptor number.
    slave_ = -1;
}

bool SameMode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

bool SameTerminalModes(const termios& a, const termios& b)
{
    // Speeds and the remaining control characters are left out, so two modes can match here and
    // still differ under SameMode.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR] &&
           a.c_cc[VEOF] == b.c_cc[VEOF];
}

} // namespace testing_support
