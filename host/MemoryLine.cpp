/*
 * Plays a serial line with two queues in memory. Typed bytes wait in input_ until receive takes
 * them; sent bytes gather in batch_ until flush moves them to delivered, as far as room_ allows.
 */
#include "host/MemoryLine.h"

#include <algorithm>

namespace host {

std::size_t MemoryLine::receive(uint8_t* into, std::size_t room)
{
    std::size_t count = std::min(room, input_.size());
    for (std::size_t i = 0; i < count; ++i) {
        into[i] = input_.front();
        input_.pop_front();
    }
    // The earlier news may already be taken, so bytes that did not fit must be announced again.
    if (!input_.empty())
        announceNews();   // more to read at the next point
    return count;
}

bool MemoryLine::send(uint8_t byte)
{
    if (batch_.size() >= batchLimit) {
        flush(true);
        // Still full after the flush means the caller's side had no room left, so the byte is
        // refused.
        if (batch_.size() >= batchLimit)
            return false;
    }
    batch_.push_back(static_cast<char>(byte));
    announceNews();   // handed to the caller at the next point
    return true;
}

void MemoryLine::flush(bool)
{
    std::size_t count = std::min(room_, batch_.size());
    delivered += batch_.substr(0, count);
    batch_.erase(0, count);
    // The maximum means unlimited and is not counted down. With room 10 and a batch of 16, 10
    // bytes go out, 6 stay and room becomes 0.
    if (room_ != std::numeric_limits<std::size_t>::max())
        room_ -= count;
}

void MemoryLine::setFraming(const LineFraming& newFraming)
{
    framing = newFraming;
    ++framingChanges;
}

void MemoryLine::setModemControl(bool dtr, bool rts)
{
    dataTerminalReady = dtr;
    requestToSend = rts;
}

void MemoryLine::type(const std::string& bytes)
{
    for (char c : bytes)
        input_.push_back(static_cast<uint8_t>(c));
    announceNews();
}

void MemoryLine::setCarrier(bool carrier)
{
    lines_.carrier = carrier;
    announceNews();
}

void MemoryLine::setClearToSend(bool clearToSend)
{
    lines_.clearToSend = clearToSend;
    announceNews();
}

void MemoryLine::setRoom(std::size_t bytes)
{
    room_ = bytes;
    announceNews();
}

} // namespace host
