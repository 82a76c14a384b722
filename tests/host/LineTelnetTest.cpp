/*
 * Plays the telnet peer of a SocketLine over a Unix socket pair: ends[0] sends commands and data,
 * and the tests compare what the line delivers as input and what it answers. The fixture flushes
 * the line's opening offers, 15 bytes, so a test that looks at later output has to read them away
 * first. Input passes through the line's receive(), which is also what makes it see commands;
 * answers leave with a flush.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "host/SocketLine.h"
#include "host/TelnetFilter.h"
#include "tests/host/LineTestSupport.h"

using namespace line_test;

namespace {

// Commands are IAC, a verb and an option. WILL and WONT speak of the sender's own side, DO and
// DONT of the receiver's.
constexpr char IAC = '\xff', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe';
// BINARY is 0, so a command naming it contains a NUL and has to travel as a std::string with a
// length.
constexpr char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24;

std::string command(char verb, char option) { return std::string{IAC, verb, option}; }

class LineTelnetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown runs after a skip as well. It then finds no line and two descriptors of -1, on
        // which close merely fails.
        if (!host::TelnetFilter::Available())
            GTEST_SKIP() << "built without telnet";
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        line = host::SocketLine::Inherit(ends[1], true);
        line->flush(true);
    }
    void TearDown() override
    {
        // The line goes first because it does not own the inherited descriptor and may still use
        // it while being destroyed.
        line.reset();
        ::close(ends[0]);
        ::close(ends[1]);
    }
    void peerSends(const std::string& bytes) { ::write(ends[0], bytes.data(), bytes.size()); }

    int ends[2] = {-1, -1};
    std::unique_ptr<host::SocketLine> line;
};

TEST_F(LineTelnetTest, WeOfferEchoSuppressGoAheadAndBinary)
{
    // Five commands of three bytes each make the 15 bytes that the other tests read away.
    std::string offers = command(WILL, ECHO) + command(WILL, SGA) + command(DO, SGA) + command(WILL, BINARY) +
                         command(DO, BINARY);
    EXPECT_EQ(readBytes(ends[0], offers.size()), offers);
}

TEST_F(LineTelnetTest, CommandsLeaveTheInputAndNegotiationIsAnswered)
{
    readBytes(ends[0], 15);   // our offers
    // The peer agrees to some, proposes terminal type, and sends data with
    // an escaped 255 and a command split over two writes.
    peerSends(command(DO, ECHO) + command(DO, BINARY) + command(WILL, BINARY) + "a" + std::string{IAC, IAC} +
              command(WILL, TTYPE) + "b" + std::string{IAC});
    // The doubled 255 arrives as one byte, and the lone IAC at the end is held back as the start
    // of a command. The literal is split because "\xffb" would be read as a single hex escape.
    EXPECT_EQ(receiveBytes(*line, 3), "a\xff" "b");
    // Completes the held IAC. If the filter forgot its state between receives, 0xf1 would come out
    // as data ahead of the "c".
    peerSends(std::string{'\xf1'} + "c");   // IAC NOP
    EXPECT_EQ(receiveBytes(*line, 1), "c");

    line->flush(true);
    // readBytes takes whatever is there, not just three bytes, so an answer to the options the
    // peer merely agreed to would show up too.
    EXPECT_EQ(readBytes(ends[0], 3), command(DONT, TTYPE)) << "what we do not speak is refused";
}

TEST_F(LineTelnetTest, OutputDoublesTheByte255)
{
    readBytes(ends[0], 15);
    sendAll(*line, std::string("x\xffy", 3));
    EXPECT_EQ(readBytes(ends[0], 4), std::string("x\xff\xffy", 4));
}

TEST_F(LineTelnetTest, APlainModePeersCarriageReturnNulIsOneKey)
{
    readBytes(ends[0], 15);
    // Without binary, carriage return and NUL stand for one carriage return, while carriage return
    // and line feed stay as they are: six bytes become five.
    peerSends(command(WONT, BINARY) + std::string("a\r\0b\r\n", 6));
    EXPECT_EQ(receiveBytes(*line, 5), "a\rb\r\n");
    peerSends(command(WILL, BINARY) + std::string("\r\0", 2));
    EXPECT_EQ(receiveBytes(*line, 2), std::string("\r\0", 2)) << "in binary a NUL is data";
}

TEST_F(LineTelnetTest, APeerThatNegotiatesAndNeverReadsGetsEachAnswerOnceTheBatchIsFull)
{
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    // Far more answers than the socket and the batch hold: the same refused
    // option over and over, and now and then a few others.
    std::string flood;
    // One flood is 2000 commands of 3 bytes, 6000 in all, so 400 rounds pass the 2000000 bytes
    // expected below.
    for (int i = 0; i < 2000; ++i)
        flood += command(DO, TTYPE);
    // Added in rounds 49, 99 and so on up to 399. As that is the last round, their answers are due
    // near the very end of the output.
    const std::string others = command(DO, '\x1f') + command(WILL, '\x18') + command(DO, '\x27');
    std::size_t sent = 0;
    std::size_t largest = 0;
    for (int round = 0; round < 400; ++round) {
        std::string chunk = flood + (round % 50 == 49 ? others : "");
        // One thread plays both sides. The peer's socket is non-blocking, so a full one fails the
        // write instead of hanging, and the receives below make room before the rest is tried.
        for (std::size_t done = 0; done < chunk.size();) {
            ssize_t put = ::write(ends[0], chunk.data() + done, chunk.size() - done);
            if (put > 0)
                done += static_cast<std::size_t>(put);
            uint8_t data[64];
            for (int read = 0; read < 64; ++read)
                EXPECT_EQ(line->receive(data, sizeof data), 0u) << "commands are no data";
            line->flush(false);
            largest = std::max(largest, line->pendingOutput());
        }
        sent += chunk.size();
    }
    EXPECT_GT(sent, 2000000u);
    EXPECT_GE(largest, host::DescriptorLine::BatchLimit) << "the flood never filled the batch";
    // The margin is 3072 bytes: four verbs times 256 options times three bytes, enough for each
    // distinct answer to wait once beyond the limit.
    EXPECT_LE(largest, host::DescriptorLine::BatchLimit + 4 * 256 * 3) << "the answers kept piling up";

    // What did wait for the peer still comes: each distinct answer, with
    // nothing of the peer's taken for data.
    std::string answers;
    // Both conditions are needed to stop: an empty read alone may mean that the line still holds
    // bytes for the next flush, and an empty batch alone that the socket still has some.
    for (;;) {
        line->flush(true);
        char buffer[65536];
        ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got <= 0 && line->pendingOutput() == 0)
            break;
        if (got > 0)
            answers.append(buffer, static_cast<std::size_t>(got));
    }
    // Relies on at least 64 bytes having come, since the subtraction would wrap around otherwise.
    std::string last = answers.substr(answers.size() - 64);
    for (const std::string& answer : {command(WONT, '\x1f'), command(DONT, '\x18'), command(WONT, '\x27')})
        EXPECT_NE(last.find(answer), std::string::npos) << ::testing::PrintToString(last);
}

} // namespace
