/*
 * Implements a pty for tests: a thread collects what is written to the slave, while the test types
 * at the master. The collected output is shared with that thread under a mutex. Calls go in the
 * order startReading, then typing and waiting, then finish, which closes the slave so that the
 * thread ends and the output is complete.
 */
#include "tests/host/PtyHarness.h"

#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace host_test {

Pty::Pty(int columns, int rows)
{
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
}

Pty::~Pty()
{
    // The order matters: the reader ends once the slave is closed, so joining first would wait
    // forever, and the master must stay open while the thread still reads it.
    if (slave_ >= 0)
        close(slave_);
    if (reader_.joinable())
        reader_.join();
    close(master_);
}

termios Pty::slaveMode() const
{
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
}

void Pty::startReading()
{
    // Call this once per reader, as assigning to a thread that is still joinable terminates the
    // program.
    reader_ = std::thread([this] {
        char buffer[4096];
        for (;;) {
            ssize_t count = read(master_, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return;   // EIO once every slave descriptor is closed
            // Taken after the read returns, so a blocked read does not hold the mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(count));
        }
    });
}

std::string Pty::finish()
{
    // The -1 keeps the destructor from closing the number again. The join waits for other holders
    // of the slave too, such as a child process.
    if (slave_ >= 0) {
        close(slave_);
        slave_ = -1;
    }
    if (reader_.joinable())
        reader_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

void Pty::type(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t count = write(master_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            throw std::runtime_error("cannot type at the pty");
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

bool Pty::waitForInput()
{
    // Asks the slave, so in a line-editing mode it takes a whole typed line to count as input.
    // False means ten seconds passed or poll failed.
    pollfd ready{slave_, POLLIN, 0};
    return poll(&ready, 1, 10000) > 0;
}

bool SameMode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace host_test
