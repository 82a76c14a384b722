#include "host/TelnetFilter.h"

#if __has_include(<libtelnet.h>)
#include <libtelnet.h>
#define KESTRIVA_HAVE_LIBTELNET 1
#endif

#include <bitset>
#include <string>

namespace host {

#ifdef KESTRIVA_HAVE_LIBTELNET

namespace {

const telnet_telopt_t ourOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

// A subnegotiation of this option makes libtelnet inflate all that follows
// as a compressed stream, which we never agree to: the peer's data would
// outgrow what it sent. libtelnet takes a subnegotiation's option from the
// byte right after an SB byte, whatever path its parser took to get there,
// so every such byte of this value is turned into one libtelnet has no
// meaning for. (Data bytes FAh 56h, never typed in practice, lose their
// second byte the same way.)
constexpr uint8_t CompressionOption = TELNET_TELOPT_COMPRESS2;
constexpr uint8_t InertOption = 160;

// Negotiation answers are IAC, one of WILL WONT DO DONT, and the option.
constexpr std::size_t NegotiationLength = 3;
constexpr std::size_t NegotiationVerbs = TELNET_DONT - TELNET_WILL + 1;
constexpr std::size_t OptionCount = 256;

} // namespace

struct TelnetFilter::State {
    Sink toPeer;
    Room answerRoom;
    telnet_t* telnet = nullptr;
    bool answering = false;         // inside fromPeer: what libtelnet sends is an answer
    std::bitset<NegotiationVerbs * OptionCount> answeredWithoutRoom;
    std::string screened;           // the peer's bytes as libtelnet gets them
    bool afterSubnegotiationByte = false;
    uint8_t* data = nullptr;        // where fromPeer puts data bytes now
    std::size_t dataRoom = 0;
    std::size_t dataCount = 0;
    bool peerBinary = false;
    bool afterCarriageReturn = false;

    // In the peer's plain (not binary) mode a bare CR travels as CR NUL;
    // the NUL is protocol, not a key. Data never outgrows the bytes that
    // carried it; the room is checked all the same.
    void takeData(const char* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            auto byte = static_cast<uint8_t>(bytes[i]);
            bool strayNul = byte == 0 && afterCarriageReturn && !peerBinary;
            afterCarriageReturn = byte == 13;
            if (!strayNul && dataCount < dataRoom)
                data[dataCount++] = byte;
        }
    }

    void answer(const uint8_t* bytes, std::size_t count)
    {
        if (!answerRoom || answerRoom()) {
            answeredWithoutRoom.reset();
            toPeer(bytes, count);
            return;
        }
        bool negotiation = count == NegotiationLength && bytes[0] == TELNET_IAC && bytes[1] >= TELNET_WILL &&
                           bytes[1] <= TELNET_DONT;
        if (!negotiation)
            return;
        std::size_t index = (bytes[1] - TELNET_WILL) * OptionCount + bytes[2];
        if (answeredWithoutRoom.test(index))
            return;
        answeredWithoutRoom.set(index);
        toPeer(bytes, count);
    }

    static void onEvent(telnet_t*, telnet_event_t* event, void* user)
    {
        auto* self = static_cast<State*>(user);
        switch (event->type) {
        case TELNET_EV_DATA:
            self->takeData(event->data.buffer, event->data.size);
            break;
        case TELNET_EV_SEND:
            if (self->answering)
                self->answer(reinterpret_cast<const uint8_t*>(event->data.buffer), event->data.size);
            else
                self->toPeer(reinterpret_cast<const uint8_t*>(event->data.buffer), event->data.size);
            break;
        case TELNET_EV_WILL:
            if (event->neg.telopt == TELNET_TELOPT_BINARY)
                self->peerBinary = true;
            break;
        case TELNET_EV_WONT:
            if (event->neg.telopt == TELNET_TELOPT_BINARY)
                self->peerBinary = false;
            break;
        default:
            break;   // other commands, subnegotiations and protocol errors are dropped
        }
    }
};

TelnetFilter::TelnetFilter(Sink toPeer, Room answerRoom) : state_(std::make_unique<State>())
{
    state_->toPeer = std::move(toPeer);
    state_->answerRoom = std::move(answerRoom);
    state_->telnet = telnet_init(ourOptions, &State::onEvent, 0, state_.get());
}

TelnetFilter::~TelnetFilter()
{
    if (state_->telnet)
        telnet_free(state_->telnet);
}

bool TelnetFilter::Available() { return true; }

void TelnetFilter::start()
{
    telnet_negotiate(state_->telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(state_->telnet, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(state_->telnet, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(state_->telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(state_->telnet, TELNET_DO, TELNET_TELOPT_BINARY);
}

std::size_t TelnetFilter::fromPeer(const uint8_t* bytes, std::size_t count, uint8_t* data)
{
    state_->screened.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        bool option = state_->afterSubnegotiationByte;
        state_->afterSubnegotiationByte = bytes[i] == TELNET_SB;
        state_->screened[i] = static_cast<char>(option && bytes[i] == CompressionOption ? InertOption : bytes[i]);
    }
    state_->data = data;
    state_->dataRoom = count;
    state_->dataCount = 0;
    state_->answering = true;
    telnet_recv(state_->telnet, state_->screened.data(), count);
    state_->answering = false;
    state_->data = nullptr;
    return state_->dataCount;
}

void TelnetFilter::toPeer(const uint8_t* bytes, std::size_t count)
{
    telnet_send(state_->telnet, reinterpret_cast<const char*>(bytes), count);
}

bool TelnetFilter::peerSendsBinary() const { return state_->peerBinary; }

#else

struct TelnetFilter::State {
    Sink toPeer;
};

TelnetFilter::TelnetFilter(Sink toPeer, Room) : state_(std::make_unique<State>())
{
    state_->toPeer = std::move(toPeer);
}
TelnetFilter::~TelnetFilter() = default;
bool TelnetFilter::Available() { return false; }
void TelnetFilter::start() {}
std::size_t TelnetFilter::fromPeer(const uint8_t* bytes, std::size_t count, uint8_t* data)
{
    for (std::size_t i = 0; i < count; ++i)
        data[i] = bytes[i];
    return count;
}
void TelnetFilter::toPeer(const uint8_t* bytes, std::size_t count) { state_->toPeer(bytes, count); }
bool TelnetFilter::peerSendsBinary() const { return false; }

#endif

} // namespace host
