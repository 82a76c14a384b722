#include "host/SocketLine.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "host/InheritedDescriptors.h"
#include "host/SignalWait.h"

namespace host {
namespace {

// Applies to each address: a name with three silent addresses can take 30 seconds to fail.
constexpr int ConnectTimeoutMs = 10000;

struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList()
    {
        if (first)
            ::freeaddrinfo(first);
    }
};

bool resolve(const std::string& hostName, uint16_t port, bool passive, AddressList& list, std::string& problem)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    std::string service = std::to_string(port);
    int result = ::getaddrinfo(hostName.c_str(), service.c_str(), &hints, &list.first);
    if (result != 0) {
        problem = "cannot resolve " + hostName + ": " + ::gai_strerror(result);
        return false;
    }
    return true;
}

// Connects without blocking longer than the time-out; -1 and errno on failure.
int connectWithin(const addrinfo& address, int timeoutMs)
{
    int fd = AboveInheritedDescriptors(
        ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol));
    if (fd < 0)
        return -1;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return fd;
    if (errno == EINPROGRESS) {
        bool ready = WaitForDescriptor(fd, POLLOUT, timeoutMs);
        int error = 0;
        socklen_t length = sizeof error;
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        if (ready && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return fd;
        // A failed wait becomes EINTR or ETIMEDOUT; otherwise the socket's own error, such as
        // ECONNREFUSED, is used, or errno from getsockopt if that call failed.
        errno = !ready ? (SignalPending() ? EINTR : ETIMEDOUT) : (error ? error : errno);
    }
    // close may overwrite errno, which Connect reads for its message.
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

uint16_t boundPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // The port is stored in network byte order: port 23 lies in memory as bytes 0 and 23, and
    // ntohs gives back 23 on any host.
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

} // namespace

const std::size_t SocketLine::LongestUnixPath = sizeof(sockaddr_un::sun_path) - 1;

SocketLine::~SocketLine()
{
    // Still open only if no caller was taken.
    if (listener_ >= 0)
        ::close(listener_);
}

std::unique_ptr<SocketLine> SocketLine::Connect(const std::string& hostName, uint16_t port, bool telnet,
                                                std::string& problem)
{
    AddressList addresses;
    if (!resolve(hostName, port, false, addresses, problem))
        return nullptr;
    int error = 0;
    for (addrinfo* address = addresses.first; address; address = address->ai_next) {
        int fd = connectWithin(*address, ConnectTimeoutMs);
        if (fd >= 0) {
            std::unique_ptr<SocketLine> line(new SocketLine());
            // Must be set before beginConnection, which reads it to decide on telnet.
            line->telnet_ = telnet;
            line->beginConnection(fd, true);
            return line;
        }
        // Each failure replaces the one before, so the message gives the reason for the last
        // address tried.
        error = errno;
    }
    problem = "cannot connect to " + hostName + " port " + std::to_string(port) + ": " + std::strerror(error);
    return nullptr;
}

std::unique_ptr<SocketLine> SocketLine::ConnectUnix(const std::string& path, bool telnet, std::string& problem)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() > LongestUnixPath) {
        problem = "cannot connect to " + path + ": the path does not fit a socket's address";
        return nullptr;
    }
    path.copy(address.sun_path, path.size());
    addrinfo entry{};
    entry.ai_family = AF_UNIX;
    entry.ai_socktype = SOCK_STREAM;
    entry.ai_addr = reinterpret_cast<sockaddr*>(&address);
    entry.ai_addrlen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    int fd = connectWithin(entry, ConnectTimeoutMs);
    if (fd < 0) {
        problem = "cannot connect to " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<SocketLine> line(new SocketLine());
    line->telnet_ = telnet;
    line->beginConnection(fd, true);
    return line;
}

std::unique_ptr<SocketLine> SocketLine::Listen(const std::string& hostName, uint16_t port, bool telnet,
                                               std::string& problem)
{
    AddressList addresses;
    if (!resolve(hostName, port, true, addresses, problem))
        return nullptr;
    int error = 0;
    for (addrinfo* address = addresses.first; address; address = address->ai_next) {
        int fd = AboveInheritedDescriptors(::socket(
            address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol));
        if (fd < 0) {
            error = errno;
            continue;
        }
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, address->ai_addr, address->ai_addrlen) == 0 && ::listen(fd, 1) == 0) {
            std::unique_ptr<SocketLine> line(new SocketLine());
            line->telnet_ = telnet;
            line->listener_ = fd;
            // Read back from the socket, because for port 0 the system picks the number at bind.
            line->listeningPort_ = boundPort(fd);
            line->listeningHost_ = hostName;
            return line;
        }
        error = errno;
        ::close(fd);
    }
    problem = "cannot listen on " + hostName + " port " + std::to_string(port) + ": " + std::strerror(error);
    return nullptr;
}

std::unique_ptr<SocketLine> SocketLine::Inherit(int fd, bool telnet)
{
    std::unique_ptr<SocketLine> line(new SocketLine());
    line->telnet_ = telnet;
    line->beginConnection(fd, false);
    return line;
}

void SocketLine::beginConnection(int fd, bool owned)
{
    adopt(fd, fd, owned);
    if (telnet_)
        speakTelnet();
}

bool SocketLine::acceptCaller()
{
    // With a connection the answer is true, and with neither connection nor listener false, so
    // repeated calls are harmless.
    if (listener_ < 0 || adopted())
        return adopted();
    int fd = AboveInheritedDescriptors(::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    // The listener does not block, so this is the usual result when nobody is waiting; it stays
    // open for the next try.
    if (fd < 0)
        return false;
    // One caller: nobody else is let in afterwards.
    ::close(listener_);
    // Keeps the destructor from closing this number again after it may have been reused.
    listener_ = -1;
    beginConnection(fd, true);
    return true;
}

std::size_t SocketLine::receive(uint8_t* into, std::size_t room)
{
    // Polling for input is also what answers a call; while DTR is down a caller stays in the
    // listen queue.
    if (!adopted()) {
        if (!dataTerminalReady_ || !acceptCaller())
            return 0;
    }
    return DescriptorLine::receive(into, room);
}

int SocketLine::inputDescriptor() const
{
    // A listener turns readable when a caller arrives, so an idle wait wakes for it. With DTR down
    // receive would not take that caller, and the wait would wake again and again.
    if (!adopted())
        return dataTerminalReady_ ? listener_ : -1;
    return DescriptorLine::inputDescriptor();
}

void SocketLine::setModemControl(bool dataTerminalReady, bool)
{
    dataTerminalReady_ = dataTerminalReady;
}

bool SocketLine::awaitCaller(int ms)
{
    if (adopted() || listener_ < 0)
        return adopted();
    // Tried before waiting, so a caller already queued is taken even when ms is 0.
    if (acceptCaller())
        return true;
    if (WaitForDescriptor(listener_, POLLIN, ms))
        return acceptCaller();
    return false;
}

std::string SocketLine::awaitedCaller() const
{
    if (adopted() || listener_ < 0)
        return {};
    // Brackets keep the address apart from the port: ::1 with port 23 gives [::1]:23, while
    // localhost gives localhost:23.
    bool bareIpv6 = listeningHost_.find(':') != std::string::npos;
    std::string host = bareIpv6 ? "[" + listeningHost_ + "]" : listeningHost_;
    return host + ":" + std::to_string(listeningPort_);
}

} // namespace host
