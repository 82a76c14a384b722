/*
 * Measures what a line status read costs when the caller sends nothing. Each run boots the
 * machine, sets up COM1 for the kind, raises DTR and RTS and lets the line settle, and only then
 * registers a counting device and times the reads. The counter is shared at file scope, so runs
 * must not overlap.
 */
#include "tests/support/QuietLineReads.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "host/MemoryLine.h"
#include "host/Utf8Line.h"
#include "machine/DefinedPoints.h"
#include "machine/Environment.h"
#include "machine/IoBus.h"
#include "machine/SerialBoard.h"
#include "machine/UartRegisters.h"
#include "tests/support/TestMachine.h"

namespace testing_support {
namespace {

constexpr uint16_t Com1 = 0x3F8;

uint64_t walks = 0;
void countWalk(pc::PointKind) { ++walks; }

// The end in fds[0] stays open and unwritten for the whole run, so the line on fds[1] is connected
// but has no input and meets no end of file.
struct SocketPair {
    int fds[2] = {-1, -1};
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
    ~SocketPair()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

// The socket kinds only set environment variables, which must be in place before the first port
// access; the memory kinds plug their line in directly.
void plug(QuietLineKind kind, const SocketPair& sockets)
{
    std::string descriptor = "fd:" + std::to_string(sockets.fds[1]);
    switch (kind) {
    case QuietLineKind::Plain:
        pc::SetTestEnvironment("KESTRIVA_COM1", descriptor);
        break;
    case QuietLineKind::Telnet:
        pc::SetTestEnvironment("KESTRIVA_COM1", "telnet+" + descriptor);
        break;
    case QuietLineKind::Utf8:
        pc::SetTestEnvironment("KESTRIVA_COM1", descriptor);
        pc::SetTestEnvironment("KESTRIVA_COM1_UTF8", "1");
        break;
    case QuietLineKind::Memory:
        pc::PlugSerialLine(0, std::make_unique<host::MemoryLine>());
        break;
    case QuietLineKind::Utf8OverMemory:
        pc::PlugSerialLine(0, std::make_unique<host::Utf8Line>(std::make_unique<host::MemoryLine>()));
        break;
    }
}

} // namespace

std::string QuietLineName(QuietLineKind kind)
{
    switch (kind) {
    case QuietLineKind::Plain: return "plain";
    case QuietLineKind::Telnet: return "telnet";
    case QuietLineKind::Utf8: return "UTF-8";
    case QuietLineKind::Memory: return "memory";
    case QuietLineKind::Utf8OverMemory: return "UTF-8 over memory";
    }
    return "?";
}

QuietLineReads ReadStatusOnQuietLine(QuietLineKind kind, int reads)
{
    BootTestMachine();
    SocketPair sockets;
    plug(kind, sockets);
    // The first access plugs the line in; DTR up as a driver sets it; the
    // telnet offers go out at the full points that follow.
    pc::OutPort(Com1 + pc::uart::ModemControl, pc::uart::DataTerminalReady | pc::uart::RequestToSend);
    for (int i = 0; i < 4; ++i)
        pc::RunServicePoints();

    // Registered after the settling rounds, so their walks are not counted; the reset below also
    // drops what an earlier run left.
    int counter = pc::AddServicedDevice(countWalk);
    walks = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reads; ++i)
        pc::InPort(Com1 + pc::uart::LineStatus);
    auto elapsed = std::chrono::steady_clock::now() - start;
    QuietLineReads result;
    result.walks = walks;
    // The quotient needs reads above zero: 2,000,000 ns over 1,000 reads gives 2,000 ns per read.
    result.nanosecondsPerRead = std::chrono::duration<double, std::nano>(elapsed).count() / reads;
    // The counter, the ports and the environment settings are all undone, so the next run in this
    // process starts without them.
    pc::RemoveServicePoll(counter);
    pc::ShutdownSerialPorts();
    pc::ClearTestEnvironment();
    return result;
}

} // namespace testing_support
