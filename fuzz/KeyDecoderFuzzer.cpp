// The terminal key decoder. The bytes are fed in pieces with gaps between
// them (piece lengths, gaps and the terminal come from the end of the
// input). Bytes that arrive without a pause long enough to flush a partial
// sequence must decode to the same keys however they are cut.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/KeyDecoder.h"

using namespace fuzz_support;

namespace {

const char* const TerminalNames[] = {"xterm", "xterm-256color", "vt100", "vt220", "linux", "screen", "", "no-such-terminal"};

struct Piece {
    std::string bytes;
    uint16_t gapMs;
};

std::vector<host::HostKey> decodeWhole(const std::string& terminal, const std::string& bytes)
{
    std::vector<host::HostKey> keys;
    host::KeyDecoder decoder(terminal);
    auto deliver = [&](host::HostKey key) { keys.push_back(key); };
    decoder.feed(bytes, 0, deliver);
    decoder.flushStale(1'000'000, deliver);
    Check(!decoder.holdsPartialSequence(), "a flush after silence leaves nothing held back");
    return keys;
}

// Feeds the pieces with their gaps; returns the keys and whether any gap was
// long enough to flush a partial sequence.
std::vector<host::HostKey> decodePieces(const std::string& terminal, const std::vector<Piece>& pieces,
                                        bool& flushedBetween)
{
    std::vector<host::HostKey> keys;
    host::KeyDecoder decoder(terminal);
    auto deliver = [&](host::HostKey key) { keys.push_back(key); };
    const uint64_t wait = static_cast<uint64_t>(decoder.waitMs());
    uint64_t now = 0;
    flushedBetween = false;
    for (const Piece& piece : pieces) {
        decoder.feed(piece.bytes, now, deliver);
        now += piece.gapMs;
        if (decoder.holdsPartialSequence() && piece.gapMs >= wait)
            flushedBetween = true;
        decoder.flushStale(now, deliver);
    }
    decoder.flushStale(now + 1'000'000, deliver);
    Check(!decoder.holdsPartialSequence(), "a flush after silence leaves nothing held back");
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string terminal = provider.PickValueInArray(TerminalNames);
    std::vector<Piece> pieces;
    std::string all;
    while (provider.remaining_bytes() > 0) {
        std::size_t length = provider.ConsumeIntegralInRange<std::size_t>(1, 16);
        uint16_t gapMs = provider.ConsumeBool() ? provider.ConsumeIntegralInRange<uint16_t>(0, 2000) : 0;
        Piece piece{provider.ConsumeBytesAsString(length), gapMs};
        all += piece.bytes;
        pieces.push_back(std::move(piece));
    }

    bool flushedBetween = false;
    std::vector<host::HostKey> cut = decodePieces(terminal, pieces, flushedBetween);
    std::vector<host::HostKey> whole = decodeWhole(terminal, all);
    if (!flushedBetween)
        Check(cut == whole, "bytes cut into pieces decode to the same keys");
    return 0;
}
