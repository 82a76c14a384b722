#pragma once
// The telnet side of a line: commands taken out of what the peer sends,
// our answers to its negotiation, and 255 doubled in what we send.
//
// We ask for binary transmission both ways, suppress go-ahead, and tell the
// peer that we echo (so it does not echo locally). Everything else the peer
// proposes is refused.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace host {

class TelnetFilter {
public:
    // toPeer receives every byte that has to go to the peer: protocol
    // answers as well as escaped data.
    using Sink = std::function<void(const uint8_t* bytes, std::size_t count)>;
    // Whether answers to the peer's negotiation may take more room now.
    using Room = std::function<bool()>;

    // Without room, an answer already given since the room ran out is not
    // given again: a peer that keeps negotiating and never reads gets each
    // distinct answer once, so what waits for it stays bounded.
    explicit TelnetFilter(Sink toPeer, Room answerRoom = {});
    ~TelnetFilter();
    TelnetFilter(const TelnetFilter&) = delete;
    TelnetFilter& operator=(const TelnetFilter&) = delete;

    // True when telnet lines can be spoken in this build.
    static bool Available();

    // Sends our own offers; called once the connection stands.
    void start();

    // Takes bytes from the peer; the data bytes among them are written to
    // data (never more than count). Returns how many data bytes there are.
    std::size_t fromPeer(const uint8_t* bytes, std::size_t count, uint8_t* data);

    // Sends data bytes to the peer, escaped.
    void toPeer(const uint8_t* bytes, std::size_t count);

    // The peer agreed to send binary (then CR NUL needs no undoing).
    bool peerSendsBinary() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace host
