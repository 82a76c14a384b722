#pragma once
// A serial line in memory: the program that holds it plays the other side.
// It types as the caller, reads what the door sent, sets the modem lines,
// and can make the line take no more output (a caller that stops reading).
// Each of these is news for the UART, and so is output it holds; a quiet
// line has none.
#include <cstdint>
#include <deque>
#include <limits>
#include <string>

#include "host/HostLine.h"

namespace host {

class MemoryLine : public HostLine {
public:
    MemoryLine() : HostLine(true) {}

    std::size_t receive(uint8_t* into, std::size_t room) override;
    bool send(uint8_t byte) override;
    void flush(bool force) override;
    std::size_t pendingOutput() const override { return batch_.size(); }
    void waitWritable(int) override { flush(true); }
    void drain(int) override { flush(true); }
    ModemLines modemLines() override { return lines_; }
    int inputDescriptor() const override { return -1; }
    void setFraming(const LineFraming& framing) override;
    void setModemControl(bool dataTerminalReady, bool requestToSend) override;

    // As the caller types.
    void type(const std::string& bytes);
    std::size_t unreadInput() const { return input_.size(); }
    // What the line has handed to the caller so far.
    std::string delivered;

    void setCarrier(bool carrier);
    void setClearToSend(bool clearToSend);
    // Bytes the caller's side still takes; output beyond stays batched.
    void setRoom(std::size_t bytes);
    std::size_t room() const { return room_; }

    std::size_t batchLimit = 16;

    LineFraming framing{};
    int framingChanges = 0;
    bool dataTerminalReady = false;
    bool requestToSend = false;

private:
    ModemLines lines_{true, true, true, false};
    std::size_t room_ = std::numeric_limits<std::size_t>::max();
    std::deque<uint8_t> input_;
    std::string batch_;
};

} // namespace host
