#include "host/DescriptorLine.h"

#include <fcntl.h>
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
    struct stat info {};
    if (::fstat(inputFd, &info) == 0) {
        inputDevice_ = info.st_dev;
        inputInode_ = info.st_ino;
    }
    if (!outputIsSocket_)
        ignoreBrokenPipes();
    controllingTerminal_ = isControllingTerminalOf(inputFd);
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

bool DescriptorLine::writeSome()
{
    if (output_ < 0 || gone_)
        return false;
    const uint8_t* start = batch_.data() + written_;
    std::size_t length = pendingOutput();
    ssize_t count = outputIsSocket_ ? ::send(output_, start, length, MSG_NOSIGNAL | MSG_DONTWAIT)
                                    : ::write(output_, start, length);
    if (count > 0) {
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
    bool due = force || pending >= FlushThreshold || Clock::now() - oldestQueued_ >= FlushAge;
    if (!due)
        return;
    while (pendingOutput() > 0 && writeSome()) {
    }
    if (pendingOutput() > 0)
        oldestQueued_ = Clock::now() - FlushAge;   // still due at the next chance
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
        flush(true);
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
