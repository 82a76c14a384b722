#pragma once
// A line over a stream socket: a connection we make (TCP or Unix-domain),
// one caller we wait for, or a connected descriptor handed to us. Carrier is "the connection
// is open"; clear-to-send is always on.
#include <memory>
#include <string>

#include "host/DescriptorLine.h"

namespace host {

class SocketLine : public DescriptorLine {
public:
    ~SocketLine() override;

    // Connects to host:port. Null, with the reason in problem, on failure.
    static std::unique_ptr<SocketLine> Connect(const std::string& hostName, uint16_t port, bool telnet,
                                               std::string& problem);

    // Connects to the Unix-domain stream socket at path (a BBS that listens
    // for its doors there). Null, with the reason in problem, on failure.
    static std::unique_ptr<SocketLine> ConnectUnix(const std::string& path, bool telnet, std::string& problem);
    // The longest path a Unix-domain socket's address holds.
    static const std::size_t LongestUnixPath;

    // Listens on host:port for one caller. The caller is taken only while
    // DTR is up (as a modem answers only then); port 0 picks a free port.
    static std::unique_ptr<SocketLine> Listen(const std::string& hostName, uint16_t port, bool telnet,
                                              std::string& problem);

    // A connected descriptor that someone else opened; it is not closed at
    // the end, only given back its flags.
    static std::unique_ptr<SocketLine> Inherit(int fd, bool telnet);

    std::size_t receive(uint8_t* into, std::size_t room) override;
    int inputDescriptor() const override;
    void setModemControl(bool dataTerminalReady, bool requestToSend) override;
    bool awaitCaller(int ms) override;
    std::string awaitedCaller() const override;

    // The port a listening line is bound to (for a port 0 setting).
    uint16_t listeningPort() const { return listeningPort_; }

private:
    SocketLine() = default;
    bool acceptCaller();   // false when no caller is waiting
    void beginConnection(int fd, bool owned);

    bool telnet_ = false;
    int listener_ = -1;
    uint16_t listeningPort_ = 0;
    std::string listeningHost_;
    bool dataTerminalReady_ = false;
};

} // namespace host
