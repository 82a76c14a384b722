// The telnet framing of a line. What the peer sends is taken in pieces (their
// lengths come from the end of the input) into a buffer exactly as large as
// each piece: the data never outgrows it, and the data and our answers are
// the same however the bytes are cut. Data we send comes out with 255
// doubled and nothing else changed.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/TelnetFilter.h"

using namespace fuzz_support;

namespace {

struct Conversation {
    std::string data;      // data bytes taken out of the peer's bytes
    std::string answers;   // what went to the peer
    bool peerBinary = false;
};

Conversation converse(const std::vector<std::string>& pieces, bool started)
{
    Conversation result;
    host::TelnetFilter filter([&](const uint8_t* bytes, std::size_t count) {
        result.answers.append(reinterpret_cast<const char*>(bytes), count);
    });
    if (started)
        filter.start();
    for (const std::string& piece : pieces) {
        // Its own allocation, so that a byte written past it is caught.
        std::vector<uint8_t> data(piece.size());
        std::size_t count =
            filter.fromPeer(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), data.data());
        Check(count <= piece.size(), "never more data bytes than bytes received");
        result.data.append(reinterpret_cast<const char*>(data.data()), count);
    }
    result.peerBinary = filter.peerSendsBinary();
    return result;
}

std::string escaped(const std::string& data)
{
    std::string out;
    for (char c : data) {
        out.push_back(c);
        if (static_cast<uint8_t>(c) == 255)
            out.push_back(c);
    }
    return out;
}

void checkSending(const std::string& data)
{
    std::string sent;
    host::TelnetFilter filter([&](const uint8_t* bytes, std::size_t count) {
        sent.append(reinterpret_cast<const char*>(bytes), count);
    });
    filter.toPeer(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (host::TelnetFilter::Available())
        Check(sent == escaped(data), "data sent has 255 doubled and nothing else changed");
    else
        Check(sent == data, "without telnet data goes as it is");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const bool started = provider.ConsumeBool();
    std::vector<std::string> pieces;
    std::string all;
    while (provider.remaining_bytes() > 0) {
        pieces.push_back(provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange<std::size_t>(1, 64)));
        all += pieces.back();
    }

    Conversation cut = converse(pieces, started);
    Conversation whole = converse({all}, started);
    Check(cut.data == whole.data, "the data is the same however the bytes are cut");
    Check(cut.answers == whole.answers, "the answers are the same however the bytes are cut");
    Check(cut.peerBinary == whole.peerBinary, "the peer's mode is the same however the bytes are cut");
    checkSending(all);
    return 0;
}
