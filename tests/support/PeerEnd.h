#pragma once
// One end of a connection a test reads and types on, on a telnet line with
// the commands kept apart; every wait bounded.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace peers {

// How long a test waits for the other side at the most.
constexpr int DefaultWaitMs = 10000;

// One end of a connection the test reads and types on: the caller's modem
// (a pty master or a socket) or the sysop's terminal.
class PeerEnd {
public:
    PeerEnd() = default;
    explicit PeerEnd(int fd, bool telnet = false);
    ~PeerEnd();
    PeerEnd(const PeerEnd&) = delete;
    PeerEnd& operator=(const PeerEnd&) = delete;

    void attach(int fd, bool telnet = false);
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // Takes what has arrived, without waiting. True when bytes came.
    bool pump();
    // Everything received so far; on a telnet line without the commands.
    const std::string& received() const { return data_; }
    // On a telnet line: the commands received (IAC and what follows).
    const std::vector<std::string>& telnetCommands() const { return commands_; }
    // The other side closed (end of file, or EIO on a pty master).
    bool endSeen() const { return endSeen_; }

    // Bytes as they go on the wire (a telnet peer writes its own commands).
    void type(std::string_view bytes);
    // Drops the connection: the caller hangs up.
    void hangUp();

private:
    void takeTelnet(const char* bytes, std::size_t count);

    int fd_ = -1;
    bool telnet_ = false;
    bool endSeen_ = false;
    std::string data_;
    std::vector<std::string> commands_;
    std::string pendingCommand_;
};

} // namespace peers
