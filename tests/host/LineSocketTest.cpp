/*
 * Drives the socket lines, which are tcp:, unix:, fd: and listening ones, against a peer held by
 * the same test. Most tests open the line from its textual spec through ParseLineSpec and
 * OpenLine, then pass bytes both ways and close the peer to see carrier drop. The others cover
 * output held back or sent on time, inherited descriptors given back as they came, and a listener
 * that answers one caller while DTR is up. Everything runs in one thread, so a test counts on the
 * kernel to queue connections and bytes until it turns to the other end.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/DescriptorLine.h"
#include "host/LineSpec.h"
#include "host/SocketLine.h"
#include "tests/host/LineTestSupport.h"

using namespace line_test;

namespace {

// Returns a connected descriptor that the test must close, or -1 when nobody accepts connections
// on the port. The listening test relies on that -1 to show that a second caller is refused.
int connectTo(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A loopback server on a free port, for tcp: lines.
struct Server {
    int listener = -1;
    uint16_t port = 0;
    Server()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so bind picks a free one and getsockname below reads back which;
        // tests running side by side do not collide.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Server() { ::close(listener); }
    // The kernel completes a connection while it waits in the backlog, so a test can open its line
    // first and accept afterwards without a second thread.
    int accept() { return ::accept(listener, nullptr, nullptr); }
};

// The peer is taken by reference and set to -1, so the test cannot go on using a number that is
// already closed.
void closeAndCheckCarrierDrops(host::HostLine& line, int& peer)
{
    ::close(peer);
    peer = -1;
    // The end of the connection is found by reading, so the wait also receives from the line while
    // it watches carrier.
    EXPECT_TRUE(waitUntil([&] { return !line.modemLines().carrier; },
                          [&] {
                              uint8_t buffer[8];
                              line.receive(buffer, sizeof buffer);
                          }));
    EXPECT_EQ(line.inputDescriptor(), -1);
    EXPECT_TRUE(line.send('x')) << "output to a closed connection is dropped";
    // Accepting the byte is not enough: it must not stay in the buffer either, or a program
    // waiting for its output to drain would never finish.
    EXPECT_EQ(line.pendingOutput(), 0u);
}

// Every byte value each way over the connection, then the peer hangs up.
void carriesEveryByteThenLosesCarrier(auto& line, int& peer)
{
    // The whole set is written before the other end reads any of it, so it has to fit in the
    // socket's buffers.
    std::string bytes = everyByte();
    sendAll(line, bytes);
    EXPECT_EQ(readBytes(peer, bytes.size()), bytes);
    ::write(peer, bytes.data(), bytes.size());
    EXPECT_EQ(receiveBytes(line, bytes.size()), bytes);
    closeAndCheckCarrierDrops(line, peer);
}

TEST(LineSocketTest, TcpLineConnectsCarriesEveryByteAndLosesCarrierWhenThePeerCloses)
{
    Server server;
    std::string problem;
    auto spec = host::ParseLineSpec("tcp:127.0.0.1:" + std::to_string(server.port), 0, problem);
    ASSERT_TRUE(spec);
    auto line = host::OpenLine(*spec, problem);
    ASSERT_TRUE(line) << problem;
    int peer = server.accept();
    EXPECT_EQ(line->modemLines(), (host::ModemLines{true, true, true, false}));

    carriesEveryByteThenLosesCarrier(*line, peer);
}

// A BBS's Unix-domain socket in a fresh folder, for unix: lines.
struct UnixServer {
    std::string folder, path;
    int listener = -1;
    UnixServer()
    {
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/kestriva-unix-XXXXXX";
        folder = ::mkdtemp(name);
        path = folder + "/node1.sock";
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // copy adds no terminating zero; the zeroed address supplies it, as the path is far
        // shorter than sun_path.
        path.copy(address.sun_path, path.size());
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
    }
    // Closing a Unix socket leaves its file behind, and rmdir takes only an empty folder, so the
    // file is removed first.
    ~UnixServer()
    {
        ::close(listener);
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
    int accept() { return ::accept(listener, nullptr, nullptr); }
};

TEST(LineSocketTest, UnixLineConnectsCarriesEveryByteAndLosesCarrierWhenThePeerCloses)
{
    UnixServer server;
    std::string problem;
    auto spec = host::ParseLineSpec("unix:" + server.path, 0, problem);
    ASSERT_TRUE(spec) << problem;
    auto line = host::OpenLine(*spec, problem);
    ASSERT_TRUE(line) << problem;
    int peer = server.accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(line->modemLines(), (host::ModemLines{true, true, true, false}));
    EXPECT_EQ(line->awaitedCaller(), "") << "a connection made waits for nobody";

    carriesEveryByteThenLosesCarrier(*line, peer);
}

TEST(LineSocketTest, UnixLineToAPathWhereNobodyListensSaysSo)
{
    UnixServer server;
    ::close(server.listener);   // the socket file stays, nobody listens on it
    // The destructor closes the listener too; with -1 that call does nothing, where the old number
    // might by then be in use again.
    server.listener = -1;
    std::string problem;
    auto line = host::OpenLine(*host::ParseLineSpec("unix:" + server.path, 0, problem), problem);
    EXPECT_EQ(line, nullptr);
    // With the socket file still there the connect is refused; a missing file would give a
    // different error text.
    EXPECT_NE(problem.find("cannot connect to " + server.path + ": Connection refused"), std::string::npos) << problem;
}

int noDelayOf(int fd)
{
    // Stays -1 if the option cannot be read, so a failed call is not mistaken for the setting
    // being off.
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length);
    return value;
}

// A burst handed over in large writes may leave its tail in the socket for
// more to come; once the program waits, the peer has every byte.
TEST(LineSocketTest, TcpLineSendsTheTailOfABurstBeforeTheProgramWaits)
{
    Server server;
    std::string problem;
    auto line = host::OpenLine(*host::ParseLineSpec("tcp:127.0.0.1:" + std::to_string(server.port), 0, problem), problem);
    ASSERT_TRUE(line) << problem;
    int peer = server.accept();
    // The 123 bytes beyond three full thresholds are the tail: too few to reach the threshold once
    // more.
    std::string burst(3 * host::DescriptorLine::FlushThreshold + 123, 'x');
    for (std::size_t i = 0; i < burst.size(); ++i) {
        // A running alphabet instead of one letter, so that bytes lost or out of order show in the
        // comparison.
        burst[i] = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(line->put(static_cast<uint8_t>(burst[i])));
        line->flush(false);
    }
    line->flushBeforeWait();
    EXPECT_EQ(line->pendingOutput(), 0u);
    EXPECT_EQ(readBytes(peer, burst.size()), burst);
    // A small write after the wait goes at once as well.
    line->put('!');
    line->flushBeforeWait();
    EXPECT_EQ(readBytes(peer, 1), "!");
    ::close(peer);
}

TEST(LineSocketTest, InheritedTcpConnectionGetsItsSegmentSettingBack)
{
    Server server;
    int dialled = connectTo(server.port);
    int accepted = server.accept();
    // The connection must start with TCP_NODELAY off, or finding it off at the end would prove
    // nothing.
    ASSERT_EQ(noDelayOf(accepted), 0);
    {
        std::string problem;
        auto line = host::OpenLine(*host::ParseLineSpec("fd:" + std::to_string(accepted), 0, problem), problem);
        ASSERT_TRUE(line) << problem;
        sendAll(*line, "ok");
        line->flushBeforeWait();
        EXPECT_EQ(readBytes(dialled, 2), "ok");
    }
    EXPECT_EQ(noDelayOf(accepted), 0) << "TCP_NODELAY not given back as it was";
    ::close(dialled);
    ::close(accepted);
}

TEST(LineSocketTest, ListeningLineTakesOneCallerOnlyWhileDtrIsUp)
{
    std::string problem;
    // Port 0 lets the system choose; listeningPort tells the caller below where to dial.
    auto line = host::SocketLine::Listen("127.0.0.1", 0, false, problem);
    ASSERT_TRUE(line) << problem;
    EXPECT_FALSE(line->modemLines().carrier);
    EXPECT_EQ(line->inputDescriptor(), -1) << "with DTR down there is nothing to wake for";

    // The dial succeeds even with DTR down, because the kernel queues the connection by itself.
    // The caller's "hi" waits there too and is read only once the line has answered.
    int caller = connectTo(line->listeningPort());
    ASSERT_GE(caller, 0);
    ::write(caller, "hi", 2);
    uint8_t buffer[8];
    EXPECT_EQ(line->receive(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(line->modemLines().carrier) << "no answer with DTR down";

    // Raising DTR lets the line answer, and from now on it has a descriptor that can wake an idle
    // wait.
    line->setModemControl(true, true);
    EXPECT_GE(line->inputDescriptor(), 0);
    EXPECT_TRUE(line->awaitCaller(2000));
    EXPECT_TRUE(line->modemLines().carrier);
    EXPECT_EQ(receiveBytes(*line, 2), "hi");
    EXPECT_EQ(connectTo(line->listeningPort()), -1) << "one caller: nobody else is let in";

    closeAndCheckCarrierDrops(*line, caller);
    // The answer is about whether a caller has come, not whether one is there now. A program
    // waiting for its caller therefore moves on and finds carrier down, instead of waiting for a
    // second one.
    EXPECT_TRUE(line->awaitCaller(0)) << "the caller came (and went): nothing more to wait for";
    EXPECT_FALSE(line->modemLines().carrier);
}

TEST(LineSocketTest, InheritedDescriptorIsGivenBackAsItWas)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // O_NONBLOCK belongs to the open file, not to the descriptor number, so whoever shares the
    // socket would see it if the line left it set.
    int flagsBefore = ::fcntl(ends[1], F_GETFL);
    {
        std::string problem;
        auto line = host::OpenLine(*host::ParseLineSpec("fd:" + std::to_string(ends[1]), 0, problem), problem);
        ASSERT_TRUE(line) << problem;
        ::write(ends[0], "\0\xff", 2);
        // The length is given because the text begins with a zero byte, which would otherwise make
        // it an empty string.
        EXPECT_EQ(receiveBytes(*line, 2), std::string("\0\xff", 2));
        sendAll(*line, "ok");
        EXPECT_EQ(readBytes(ends[0], 2), "ok");
    }
    EXPECT_EQ(::fcntl(ends[1], F_GETFL), flagsBefore) << "not left non-blocking";
    EXPECT_EQ(::write(ends[1], "x", 1), 1) << "not closed";
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(LineSocketTest, APeerThatStopsReadingHoldsOutputBackWithoutLosingIt)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Small kernel buffers make the line run into the silent peer soon, well before the loop's
    // limit.
    int small = 4096;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    auto line = host::SocketLine::Inherit(ends[1], false);

    std::string sent;
    // The byte is derived from the count so far: 0, 7, 14 and so on up to 252, then 259, which is
    // cut to 3. The sequence repeats only after 256 bytes, so a gap shows. A refused byte ends the
    // loop before it is recorded, so sent holds just what the line accepted.
    for (int i = 0; i < 1000000 && line->send(static_cast<uint8_t>(sent.size() * 7)); ++i) {
        sent.push_back(static_cast<char>(sent.size() * 7));
        line->flush(false);
    }
    ASSERT_LT(sent.size(), 1000000u) << "the line must refuse at some point";
    // The line refuses only when its own batch is full, on top of what the kernel has already
    // taken.
    EXPECT_EQ(line->pendingOutput(), host::DescriptorLine::BatchLimit);
    // A peer that does not read is slow, not gone, so carrier must stay up.
    EXPECT_TRUE(line->modemLines().carrier);

    std::string received;
    // Each read makes room at the peer and the flush after it moves held bytes into that room, so
    // the two have to alternate until everything has crossed.
    EXPECT_TRUE(waitUntil([&] { return received.size() == sent.size(); },
                          [&] {
                              received += readBytes(ends[0], 1);
                              line->flush(true);
                          }));
    EXPECT_EQ(received, sent);
    ::close(ends[0]);
}

} // namespace
