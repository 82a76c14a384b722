#include "host/LineSpec.h"

#include <fcntl.h>
#include <unistd.h>

#include "host/SocketLine.h"
#include "host/StdioLine.h"
#include "host/TelnetFilter.h"
#include "host/TermiosLine.h"
#include "host/WholeNumber.h"

namespace host {
namespace {

constexpr std::string_view TelnetPrefix = "telnet+";
constexpr std::string_view ConnectPrefix = "tcp:";
constexpr std::string_view ListenPrefix = "listen:";
constexpr std::string_view UnixPrefix = "unix:";
constexpr std::string_view DescriptorPrefix = "fd:";
constexpr std::string_view DefaultListenHost = "127.0.0.1";

// substr stops at the end of text, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::optional<uint16_t> parsePort(std::string_view text, bool zeroAllowed, std::string& problem)
{
    auto value = ParseWholeNumber(text);
    // The range is checked before the cast, which would turn 65536 into 0. Zero passes only where
    // the caller allows it, for a listening port.
    if (!value || *value < (zeroAllowed ? 0 : 1) || *value > 65535) {
        problem = "\"" + std::string(text) + "\" is not a TCP port number";
        return std::nullopt;
    }
    return static_cast<uint16_t>(*value);
}

// Splits "HOST:PORT" at the last colon; an IPv6 host is written in brackets.
bool splitHostPort(std::string_view text, std::string_view& hostName, std::string_view& port)
{
    // Splitting at the last colon leaves the colons of an IPv6 address with the host: "[::1]:23"
    // gives host ::1 and port 23. Both results are views into text and must not outlive it.
    std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    hostName = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (hostName.size() >= 2 && hostName.front() == '[' && hostName.back() == ']')
        hostName = hostName.substr(1, hostName.size() - 2);
    return true;
}

} // namespace

std::string DefaultLinePath(int portIndex) { return "/dev/ttyS" + std::to_string(portIndex); }

std::optional<LineSpec> ParseLineSpec(std::string_view setting, int portIndex, std::string& problem)
{
    LineSpec spec;
    if (setting.empty()) {
        spec.path = DefaultLinePath(portIndex);
        return spec;
    }
    std::string_view rest = setting;
    if (startsWith(rest, TelnetPrefix)) {
        spec.telnet = true;
        rest.remove_prefix(TelnetPrefix.size());
        if (!startsWith(rest, ConnectPrefix) && !startsWith(rest, ListenPrefix) && !startsWith(rest, UnixPrefix) &&
            !startsWith(rest, DescriptorPrefix)) {
            problem = "telnet+ goes only before tcp:, listen:, unix: or fd:";
            return std::nullopt;
        }
    }

    if (startsWith(rest, ConnectPrefix)) {
        rest.remove_prefix(ConnectPrefix.size());
        std::string_view hostName, port;
        if (!splitHostPort(rest, hostName, port) || hostName.empty()) {
            problem = "tcp: needs HOST:PORT";
            return std::nullopt;
        }
        auto number = parsePort(port, false, problem);
        if (!number)
            return std::nullopt;
        spec.kind = LineSpec::Kind::Connect;
        spec.hostName = hostName;
        spec.port = *number;
        return spec;
    }
    if (startsWith(rest, ListenPrefix)) {
        rest.remove_prefix(ListenPrefix.size());
        std::string_view hostName = DefaultListenHost, port = rest;
        if (rest.find(':') != std::string_view::npos || startsWith(rest, "[")) {
            if (!splitHostPort(rest, hostName, port) || hostName.empty()) {
                problem = "listen: needs [HOST:]PORT";
                return std::nullopt;
            }
        }
        auto number = parsePort(port, true, problem);
        if (!number)
            return std::nullopt;
        spec.kind = LineSpec::Kind::Listen;
        spec.hostName = hostName;
        spec.port = *number;
        return spec;
    }
    if (startsWith(rest, UnixPrefix)) {
        rest.remove_prefix(UnixPrefix.size());
        if (rest.empty()) {
            problem = "unix: needs the path of a socket";
            return std::nullopt;
        }
        if (rest.size() > SocketLine::LongestUnixPath) {
            problem = "unix: path is longer than a socket's address holds (" +
                      std::to_string(SocketLine::LongestUnixPath) + " bytes)";
            return std::nullopt;
        }
        spec.kind = LineSpec::Kind::UnixConnect;
        spec.path = rest;
        return spec;
    }
    if (startsWith(rest, DescriptorPrefix)) {
        rest.remove_prefix(DescriptorPrefix.size());
        auto number = ParseWholeNumber(rest);
        if (!number || *number < 0 || *number > 1 << 20) {
            problem = "fd: needs a descriptor number";
            return std::nullopt;
        }
        spec.kind = LineSpec::Kind::Descriptor;
        spec.fd = static_cast<int>(*number);
        return spec;
    }
    if (rest == "stdio") {
        spec.kind = LineSpec::Kind::Stdio;
        return spec;
    }
    spec.path = rest;
    return spec;
}

std::unique_ptr<HostLine> OpenLine(const LineSpec& spec, std::string& problem)
{
    if (spec.telnet && !TelnetFilter::Available()) {
        problem = "this build cannot speak telnet";
        return nullptr;
    }
    switch (spec.kind) {
    case LineSpec::Kind::Device:
        return TermiosLine::Open(spec.path, problem);
    case LineSpec::Kind::Connect:
        return SocketLine::Connect(spec.hostName, spec.port, spec.telnet, problem);
    case LineSpec::Kind::Listen:
        return SocketLine::Listen(spec.hostName, spec.port, spec.telnet, problem);
    case LineSpec::Kind::UnixConnect:
        return SocketLine::ConnectUnix(spec.path, spec.telnet, problem);
    case LineSpec::Kind::Descriptor:
        if (::fcntl(spec.fd, F_GETFD) < 0) {
            problem = "descriptor " + std::to_string(spec.fd) + " is not open";
            return nullptr;
        }
        if (::isatty(spec.fd) && !spec.telnet)
            return TermiosLine::Adopt(spec.fd, problem);
        return SocketLine::Inherit(spec.fd, spec.telnet);
    case LineSpec::Kind::Stdio:
        return StdioLine::Open();
    }
    return nullptr;
}

} // namespace host
