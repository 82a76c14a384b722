#pragma once
// The part every host line shares: input and output over file descriptors
// without blocking, the output batch, telnet when asked for, and the
// connection's end (end of file, an error, a hang-up).
#include <sys/types.h>

#include <chrono>

#include "host/CoarseClock.h"
#include <memory>
#include <vector>

#include "host/HostLine.h"
#include "host/TelnetFilter.h"

namespace host {

class DescriptorLine : public HostLine {
public:
    ~DescriptorLine() override;
    DescriptorLine(const DescriptorLine&) = delete;
    DescriptorLine& operator=(const DescriptorLine&) = delete;

    std::size_t receive(uint8_t* into, std::size_t room) override;
    bool send(uint8_t byte) override;
    void flush(bool force) override;
    void flushBeforeWait() override;
    std::size_t pendingOutput() const override;
    void waitWritable(int ms) override;
    void drain(int ms) override;
    // Carrier while the connection is open; clear-to-send always.
    ModemLines modemLines() override;
    int inputDescriptor() const override;
    void inputReadable() override;
    void inputQuiet() override;
    bool isControllingTerminal() const override { return controllingTerminal_; }
    void hangUp() override { markGone(); }

    // Speaks telnet from now on; our offers go out with the next flush.
    void speakTelnet();

    bool connectionOpen() const { return !gone_; }

    // Output is handed to the host once the batch holds this much...
    static constexpr std::size_t FlushThreshold = 2048;
    // ...or its oldest byte is this old...
    static constexpr std::chrono::milliseconds FlushAge{5};
    // ...and the batch takes no more than this (back-pressure beyond).
    static constexpr std::size_t BatchLimit = 4096;

protected:
    DescriptorLine() : HostLine(true) {}

    // Starts using the descriptors (the same one for both directions on a
    // socket or tty). Owned descriptors are closed at the end; borrowed ones
    // get their file status flags back.
    void adopt(int inputFd, int outputFd, bool owned);

    // The connection is gone: carrier drops, pending output is dropped.
    void markGone();

    // For lines that have no connection yet (a listening socket).
    bool adopted() const { return input_ >= 0; }

    int input_ = -1;
    int output_ = -1;

private:
    void queueForPeer(const uint8_t* bytes, std::size_t count);
    void queueByte(uint8_t byte);
    // The batch as long as what put filled of the room, the room closed.
    void settleRoom();
    void openRoomToThreshold();
    void startBatch();
    // false when the host takes nothing now; with more, a TCP socket may
    // hold a short tail back for the bytes that follow
    bool writeSome(bool more);
    void writePending(bool more);
    // A TCP socket sends what writes with more left in it.
    void pushTail();
    void startTcp();
    void restoreTcp();
    void restoreDescriptors();
    bool stillTheSameFile(int fd) const;

    bool owned_ = false;
    bool outputIsSocket_ = false;
    bool outputIsTcp_ = false;
    int savedNoDelay_ = -1;      // TCP_NODELAY as the descriptor came
    bool tailHeld_ = false;      // a write with more left a tail the socket may hold
    int savedInputFlags_ = -1;
    int savedOutputFlags_ = -1;
    dev_t inputDevice_ = 0;      // which file the borrowed descriptor was
    ino_t inputInode_ = 0;
    bool gone_ = false;
    bool controllingTerminal_ = false;
    std::vector<uint8_t> batch_;
    std::size_t written_ = 0;   // bytes at the front of batch_ already handed over
    CoarseClock::time_point oldestQueued_{};
    CoarseClock::time_point nextReadAttempt_{};
    std::unique_ptr<TelnetFilter> telnet_;
};

} // namespace host
