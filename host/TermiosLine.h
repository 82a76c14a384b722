#pragma once
// A serial device or a terminal in raw mode. On a real serial port the
// UART's divisor and line control become the speed and framing, DTR and RTS
// are driven, carrier is DCD and clear-to-send is CTS. A pty has no modem
// lines: there carrier means "the other side is open" and CTS is on.
#include <termios.h>

#include <chrono>
#include <memory>
#include <string>

#include "host/DescriptorLine.h"

namespace host {

class TermiosLine : public DescriptorLine {
public:
    ~TermiosLine() override;

    // Opens the device at path. Null, with the reason in problem, on failure.
    static std::unique_ptr<TermiosLine> Open(const std::string& path, std::string& problem);

    // A terminal descriptor someone else opened; it gets its modes and flags
    // back at the end and is not closed.
    static std::unique_ptr<TermiosLine> Adopt(int fd, std::string& problem);

    ModemLines modemLines() override;
    void setFraming(const LineFraming& framing) override;
    void setModemControl(bool dataTerminalReady, bool requestToSend) override;

    // False on a pty (no modem lines).
    bool hasModemLines() const { return hasModemLines_; }

private:
    TermiosLine() = default;
    bool enterRawMode(std::string& problem);

    termios saved_{};
    bool modesSaved_ = false;
    bool hasModemLines_ = false;
    ModemLines cached_{};
    std::chrono::steady_clock::time_point nextQuery_{};
};

// The standard speed nearest to bitsPerSecond.
speed_t NearestSpeed(uint32_t bitsPerSecond);

} // namespace host
