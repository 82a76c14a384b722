#include "host/DescriptorLine.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/SignalWait.h"

namespace host {
namespace {

using Clock = CoarseClock;

// After a read that found nothing, the descriptor is not asked again for a
// moment: the virtual PC polls at every port access.
constexpr std::chrono::microseconds ReadRetryInterval{200};
// After an idle wait found nothing to read, the descriptor is not asked for
// this long (the foreground's drawing between two waits): input that comes
// meanwhile wakes the next wait at once.
constexpr std::chrono::milliseconds QuietInterval{5};

// Raw bytes read at once (telnet may shrink them).
constexpr std::size_t ReadChunk = 512;

int makeNonBlocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return flags;
}

bool isSocket(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool isTcpSocket(int fd)
{
    int protocol = 0;
    socklen_t length = sizeof protocol;
    return ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) == 0 && protocol == IPPROTO_TCP;
}

int noDelay(int fd)
{
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 ? value : -1;
}

void setNoDelay(int fd, int value) { ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value); }

// A pipe whose reader went away must end the connection, not the program.
void ignoreBrokenPipes()
{
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
}

// The descriptor is the terminal of this process's session (a BBS running
// the door on its caller's pty).
bool isControllingTerminalOf(int fd)
{
    if (!::isatty(fd))
        return false;
    pid_t session = ::tcgetsid(fd);
    return session >= 0 && session == ::getsid(0);
}

int millisecondsUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

DescriptorLine::~DescriptorLine() { restoreDescriptors(); }

void DescriptorLine::adopt(int inputFd, int outputFd, bool owned)
{
    input_ = inputFd;
    output_ = outputFd;
    batch_.reserve(BatchLimit + ReadChunk);
    owned_ = owned;
    savedInputFlags_ = makeNonBlocking(inputFd);
    savedOutputFlags_ = outputFd == inputFd ? savedInputFlags_ : makeNonBlocking(outputFd);
    outputIsSocket_ = isSocket(outputFd);
    if (outputIsSocket_ && isTcpSocket(outputFd))
        startTcp();
    struct stat info {};
    if (::fstat(inputFd, &info) == 0) {
        inputDevice_ = info.st_dev;
        inputInode_ = info.st_ino;
    }
    if (!outputIsSocket_)
        ignoreBrokenPipes();
    controllingTerminal_ = isControllingTerminalOf(inputFd);
}

// Each write goes out at once, but those of a burst say that more follows:
// the socket then sends full segments, and the tail of the burst goes when
// the program waits (flushBeforeWait), not after the peer's delayed
// acknowledgement as the Nagle algorithm would send it.
void DescriptorLine::startTcp()
{
    outputIsTcp_ = true;
    savedNoDelay_ = noDelay(output_);
    if (savedNoDelay_ == 0)
        setNoDelay(output_, 1);
}

void DescriptorLine::restoreTcp()
{
    if (outputIsTcp_ && savedNoDelay_ == 0)
        setNoDelay(output_, 0);
}

void DescriptorLine::pushTail()
{
    if (!tailHeld_)
        return;
    tailHeld_ = false;
    if (output_ >= 0 && !gone_)
        setNoDelay(output_, 1);   // sends what the socket holds
}

bool DescriptorLine::stillTheSameFile(int fd) const
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_dev == inputDevice_ && info.st_ino == inputInode_;
}

void DescriptorLine::restoreDescriptors()
{
    if (input_ < 0)
        return;
    if (owned_) {
        ::close(input_);
        if (output_ != input_)
            ::close(output_);
    } else if (stillTheSameFile(input_)) {
        // A borrowed descriptor that its owner closed (and the number taken
        // by another file since) is left alone.
        if (savedInputFlags_ >= 0)
            ::fcntl(input_, F_SETFL, savedInputFlags_);
        if (output_ != input_ && savedOutputFlags_ >= 0)
            ::fcntl(output_, F_SETFL, savedOutputFlags_);
        pushTail();
        restoreTcp();
    }
    input_ = output_ = -1;
}

void DescriptorLine::markGone()
{
    settleRoom();
    gone_ = true;
    announceNews();   // carrier drops
    batch_.clear();
    written_ = 0;
}

void DescriptorLine::speakTelnet()
{
    telnet_ = std::make_unique<TelnetFilter>(
        [this](const uint8_t* bytes, std::size_t count) { queueForPeer(bytes, count); },
        [this] { return pendingOutput() < BatchLimit; });
    telnet_->start();
}

std::size_t DescriptorLine::receive(uint8_t* into, std::size_t room)
{
    if (gone_ || input_ < 0 || room == 0)
        return 0;
    auto now = Clock::now();
    if (now < nextReadAttempt_)
        return 0;
    uint8_t raw[ReadChunk];
    ssize_t count = ::read(input_, raw, std::min(room, ReadChunk));
    if (count > 0) {
        announceNews();   // more may be waiting: asked again at once
        if (telnet_)
            return telnet_->fromPeer(raw, static_cast<std::size_t>(count), into);
        std::memcpy(into, raw, static_cast<std::size_t>(count));
        return static_cast<std::size_t>(count);
    }
    if (count == 0) {
        markGone();   // end of file: the other side closed
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        nextReadAttempt_ = now + ReadRetryInterval;
    } else if (errno != EINTR) {
        markGone();   // EIO is a pty whose other side closed
    }
    return 0;
}

void DescriptorLine::startBatch()
{
    batch_.clear();
    written_ = 0;
    oldestQueued_ = Clock::now();
}

void DescriptorLine::queueForPeer(const uint8_t* bytes, std::size_t count)
{
    settleRoom();
    if (gone_)
        return;
    if (written_ == batch_.size())
        startBatch();
    batch_.insert(batch_.end(), bytes, bytes + count);
    if (pendingOutput() >= FlushThreshold)
        announceNews();
}

void DescriptorLine::settleRoom()
{
    if (std::size_t unused = closeRoom())
        batch_.resize(batch_.size() - unused);
}

// The bytes after this one up to the one that makes the batch due are put
// straight into it: that one comes through send again, and announces it.
void DescriptorLine::openRoomToThreshold()
{
    std::size_t pending = pendingOutput();
    if (telnet_ || pending + 1 >= FlushThreshold)
        return;
    std::size_t room = FlushThreshold - 1 - pending;
    std::size_t size = batch_.size();
    if (size + room > batch_.capacity())
        return;   // the room must never move the batch
    batch_.resize(size + room);
    openRoom(batch_.data() + size, batch_.data() + size + room);
}

// The byte path of a plain line: one append, the clock read once a batch.
void DescriptorLine::queueByte(uint8_t byte)
{
    if (written_ == batch_.size())
        startBatch();
    batch_.push_back(byte);
    if (batch_.size() - written_ == FlushThreshold)
        announceNews();
    openRoomToThreshold();
}

bool DescriptorLine::send(uint8_t byte)
{
    settleRoom();
    if (gone_)
        return true;
    if (pendingOutput() >= BatchLimit)
        return false;
    if (telnet_)
        telnet_->toPeer(&byte, 1);
    else
        queueByte(byte);
    return true;
}

std::size_t DescriptorLine::pendingOutput() const { return batch_.size() - roomLeft() - written_; }

bool DescriptorLine::writeSome(bool more)
{
    if (output_ < 0 || gone_)
        return false;
    const uint8_t* start = batch_.data() + written_;
    std::size_t length = pendingOutput();
    more = more && outputIsTcp_;
    ssize_t count = outputIsSocket_ ? ::send(output_, start, length, MSG_NOSIGNAL | MSG_DONTWAIT | (more ? MSG_MORE : 0))
                                    : ::write(output_, start, length);
    if (count > 0) {
        tailHeld_ = more;   // a write without more sends all the socket holds
        written_ += static_cast<std::size_t>(count);
        if (written_ == batch_.size()) {
            batch_.clear();
            written_ = 0;
        }
        return true;
    }
    if (count < 0 && errno == EINTR)
        return true;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return false;
    markGone();
    return false;
}

void DescriptorLine::flush(bool force)
{
    settleRoom();
    std::size_t pending = pendingOutput();
    if (pending == 0)
        return;
    bool large = pending >= FlushThreshold;
    bool due = force || large || Clock::now() - oldestQueued_ >= FlushAge;
    if (due)
        writePending(large);
}

// A large batch is part of a burst: more follows. A small one that is due
// (old, or forced) goes out whole.
void DescriptorLine::writePending(bool more)
{
    while (pendingOutput() > 0 && writeSome(more)) {
    }
    if (pendingOutput() > 0)
        oldestQueued_ = Clock::now() - FlushAge;   // still due at the next chance
}

void DescriptorLine::flushBeforeWait()
{
    settleRoom();
    if (pendingOutput() > 0)
        writePending(false);
    pushTail();
}

void DescriptorLine::waitWritable(int ms)
{
    settleRoom();
    if (pendingOutput() == 0 || gone_ || output_ < 0)
        return;
    WaitForDescriptor(output_, POLLOUT, ms);
    flush(true);
}

void DescriptorLine::drain(int ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        flushBeforeWait();
        if (pendingOutput() == 0 || gone_ || output_ < 0)
            return;
        // Given up at the deadline, and at once on a signal.
        if (!WaitForDescriptor(output_, POLLOUT, millisecondsUntil(deadline)))
            return;
    }
}

ModemLines DescriptorLine::modemLines()
{
    bool open = !gone_ && input_ >= 0;
    return ModemLines{open, true, open, false};
}

int DescriptorLine::inputDescriptor() const { return gone_ ? -1 : input_; }

void DescriptorLine::inputQuiet() { nextReadAttempt_ = Clock::now() + QuietInterval; }

void DescriptorLine::inputReadable()
{
    nextReadAttempt_ = {};
    announceNews();
}

} // namespace host
