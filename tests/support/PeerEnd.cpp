/*
 * Reads and writes one end of a connection through a non-blocking descriptor that the object owns
 * and closes. pump drains the descriptor into data_, on a telnet line by way of takeTelnet, which
 * sorts the commands into commands_. attach starts a new connection on the same object but keeps
 * what earlier ones received. Once the end of the stream is seen, nothing more is read until the
 * next attach.
 */
#include "tests/support/PeerEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace peers {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254;

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

} // namespace

PeerEnd::PeerEnd(int fd, bool telnet) { attach(fd, telnet); }

PeerEnd::~PeerEnd() { hangUp(); }

void PeerEnd::attach(int fd, bool telnet)
{
    hangUp();
    fd_ = fd;
    telnet_ = telnet;
    endSeen_ = false;
    setNonBlocking(fd_);
}

bool PeerEnd::pump()
{
    if (fd_ < 0 || endSeen_)
        return false;
    bool came = false;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            came = true;
            if (telnet_)
                takeTelnet(buffer, static_cast<std::size_t>(got));
            else
                data_.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // EAGAIN only means that nothing more has arrived yet; any other error left here counts as
        // the end.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            endSeen_ = true;   // end of file, or EIO: the door closed its side
        return came;
    }
}

void PeerEnd::takeTelnet(const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        // pendingCommand_ outlives the call, so a command split between two reads is completed by
        // the next one.
        if (pendingCommand_.empty()) {
            if (byte == IAC)
                pendingCommand_.push_back(static_cast<char>(byte));
            else
                data_.push_back(static_cast<char>(byte));
            continue;
        }
        pendingCommand_.push_back(static_cast<char>(byte));
        auto verb = static_cast<unsigned char>(pendingCommand_[1]);
        std::size_t size = pendingCommand_.size();
        bool complete = false;
        // IAC IAC stands for a single data byte 255, so it goes to data_ and is no command.
        if (verb == IAC) {
            data_.push_back(static_cast<char>(IAC));
            pendingCommand_.clear();
            continue;
        }
        // The size counts the leading IAC: 255 251 1 is complete at 3. A subnegotiation runs to
        // IAC SE, and the shortest accepted one is IAC SB, an option, IAC SE.
        if (verb >= WILL && verb <= DONT)
            complete = size == 3;
        else if (verb == SB)
            complete = size >= 5 && static_cast<unsigned char>(pendingCommand_[size - 2]) == IAC &&
                       byte == SE;
        else
            complete = true;
        if (complete) {
            commands_.push_back(pendingCommand_);
            pendingCommand_.clear();
        }
    }
}

void PeerEnd::type(std::string_view bytes)
{
    std::size_t done = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(DefaultWaitMs);
    while (fd_ >= 0 && done < bytes.size() && Clock::now() < deadline) {
        ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            break;
        // A full buffer is waited out in steps of 10 ms, so the deadline is looked at again soon.
        pollfd entry{fd_, POLLOUT, 0};
        ::poll(&entry, 1, 10);
    }
}

void PeerEnd::hangUp()
{
    if (fd_ < 0)
        return;
    pump();
    ::close(fd_);
    fd_ = -1;
}
} // namespace peers
