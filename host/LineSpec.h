#pragma once
// What a COM port is plugged into, as a setting says it:
//
//   (empty)                   the default device of the port, /dev/ttyS0..3
//   PATH                      a serial device or pty
//   tcp:HOST:PORT             a connection we make
//   listen:[HOST:]PORT        one caller we wait for (HOST 127.0.0.1 by default)
//   unix:PATH                 a connection we make to a Unix-domain socket
//   fd:N                      a connected socket or terminal we inherited
//   stdio                     standard input and output
//   telnet+tcp:..., telnet+listen:..., telnet+unix:..., telnet+fd:...
//                             the same, speaking telnet
//
// HOST may be a name, an IPv4 address or an IPv6 address in brackets.
//
// Carrier: on a serial device DCD (and clear-to-send is CTS); on a pty,
// which has no modem lines, "the other side is open" (CTS always on); on a
// socket or stdio "the connection is open". A listening line listens from
// the moment it is opened, takes its one caller once DTR is up, and lets
// nobody in after that caller.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/HostLine.h"

namespace host {

struct LineSpec {
    enum class Kind { Device, Connect, Listen, UnixConnect, Descriptor, Stdio };
    Kind kind = Kind::Device;
    bool telnet = false;
    std::string path;          // Device, UnixConnect
    std::string hostName;      // Connect, Listen
    uint16_t port = 0;         // Connect, Listen (0: any free port, Listen only)
    int fd = -1;               // Descriptor
};

// The device a port uses when its setting is empty: portIndex 0 is COM1.
std::string DefaultLinePath(int portIndex);

// Reads a setting; nullopt, with the reason in problem, when it is malformed.
std::optional<LineSpec> ParseLineSpec(std::string_view setting, int portIndex, std::string& problem);

// Opens the line a setting names; null, with the reason in problem, when
// it cannot be opened. A listening line is open once it listens.
std::unique_ptr<HostLine> OpenLine(const LineSpec& spec, std::string& problem);

} // namespace host
