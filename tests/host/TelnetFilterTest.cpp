// The telnet filter on its own, fed the peer's bytes directly.
#include "host/TelnetFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/HostFiles.h"

namespace {

// Feeds the bytes in pieces of the given length, each into a buffer of
// exactly its own size; returns the data bytes taken out.
std::string DataOf(const std::string& bytes, std::size_t pieceLength)
{
    host::TelnetFilter filter([](const uint8_t*, std::size_t) {});
    filter.start();
    std::string data;
    for (std::size_t at = 0; at < bytes.size(); at += pieceLength) {
        std::string piece = bytes.substr(at, pieceLength);
        std::vector<uint8_t> room(piece.size());
        std::size_t count = filter.fromPeer(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), room.data());
        EXPECT_LE(count, piece.size());
        data.append(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return data;
}

// A peer that announces a compressed stream (a subnegotiation of the
// compression option) once had libtelnet inflate what followed: 48 bytes
// became 20000 data bytes, written past the receive buffer. The second
// fixture reaches that subnegotiation through libtelnet's recovery from a
// broken one. Compression is never agreed to, so the bytes stay what they
// are, however they arrive.
TEST(TelnetFilter, APeerThatStartsCompressingGetsNoMoreDataThanItSent)
{
    if (!host::TelnetFilter::Available())
        GTEST_SKIP() << "built without libtelnet";
    for (const char* fixture : {"TelnetFilter-peer-starts-compression.bin",
                                "TelnetFilter-compression-after-broken-subnegotiation.bin"}) {
        const std::string bytes = testing_support::ReadFixture("fuzz-regressions/" + std::string(fixture));
        ASSERT_GT(bytes.size(), 5u) << fixture;
        const std::string whole = DataOf(bytes, bytes.size());
        EXPECT_EQ(whole.find("AAAA"), std::string::npos) << fixture << ": the stream was inflated";
        EXPECT_LE(whole.size(), bytes.size()) << fixture;
        for (std::size_t pieceLength : {1u, 3u, 16u, 20u})
            EXPECT_EQ(DataOf(bytes, pieceLength), whole) << fixture << " in pieces of " << pieceLength;
    }
}

} // namespace
