/*
 * Runs a serial device or terminal as a raw line and puts its saved modes back when the object
 * goes. Open and Adopt both hand a descriptor to the base class and then call enterRawMode, which
 * saves the modes, probes for modem lines and switches to raw. Without modem lines the base class
 * answers for carrier, and DTR and RTS are left alone. Framing changes start from the modes in
 * force, so raw mode survives them.
 */
#include "host/TermiosLine.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/ExactLineSpeed.h"
#include "host/InheritedDescriptors.h"

namespace host {
namespace {

// The modem lines are asked for at most this often: the virtual PC polls
// at every port access.
constexpr std::chrono::microseconds ModemQueryInterval{500};

struct SpeedEntry {
    uint32_t bitsPerSecond;
    speed_t code;
};

constexpr SpeedEntry speeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},       {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

} // namespace

// Only a smaller distance replaces best, so the lower of two equally near speeds stays. 14400 lies
// 4800 from both 9600 and 19200 and gives B9600; anything above 230400 gives B230400, and 0 gives
// B50.
speed_t NearestSpeed(uint32_t bitsPerSecond)
{
    const SpeedEntry* best = &speeds[0];
    for (const SpeedEntry& entry : speeds) {
        auto distance = [&](const SpeedEntry& e) {
            return std::labs(static_cast<long>(e.bitsPerSecond) - static_cast<long>(bitsPerSecond));
        };
        if (distance(entry) < distance(*best))
            best = &entry;
    }
    return best->code;
}

TermiosLine::~TermiosLine()
{
    // modesSaved_ is set only once tcgetattr has succeeded, so a line that failed before that
    // never has zeroed modes written to its terminal.
    if (modesSaved_ && input_ >= 0) {
        // Closing must not hang up the caller: the BBS takes the line back
        // with the call still on it.
        termios restored = saved_;
        restored.c_cflag &= ~HUPCL;
        ::tcsetattr(input_, TCSANOW, &restored);
    }
}

std::unique_ptr<TermiosLine> TermiosLine::Open(const std::string& path, std::string& problem)
{
    // O_NONBLOCK keeps open from waiting for carrier on a serial port, and O_NOCTTY keeps the
    // device from becoming the controlling terminal.
    int fd = AboveInheritedDescriptors(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd < 0) {
        problem = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        problem = path + " is not a serial device or terminal";
        return nullptr;
    }
    std::unique_ptr<TermiosLine> line(new TermiosLine());
    line->adopt(fd, fd, true);
    // On failure the unique_ptr destroys the line, and the destructor puts back the modes if they
    // were already saved.
    if (!line->enterRawMode(problem)) {
        problem = path + ": " + problem;
        return nullptr;
    }
    return line;
}

std::unique_ptr<TermiosLine> TermiosLine::Adopt(int fd, std::string& problem)
{
    std::unique_ptr<TermiosLine> line(new TermiosLine());
    line->adopt(fd, fd, false);
    if (!line->enterRawMode(problem))
        return nullptr;
    return line;
}

bool TermiosLine::enterRawMode(std::string& problem)
{
    if (::tcgetattr(input_, &saved_) != 0) {
        problem = std::string("cannot read the terminal modes: ") + std::strerror(errno);
        return false;
    }
    modesSaved_ = true;
    int lines = 0;
    hasModemLines_ = ::ioctl(input_, TIOCMGET, &lines) == 0;

    termios raw = saved_;
    ::cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;   // carrier is watched here, not by the kernel
    raw.c_cflag &= ~HUPCL;
    if (hasModemLines_)
        raw.c_cflag |= CRTSCTS;      // the kernel's own buffer honours CTS too
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(input_, TCSANOW, &raw) != 0) {
        problem = std::string("cannot set raw mode: ") + std::strerror(errno);
        return false;
    }
    return true;
}

ModemLines TermiosLine::modemLines()
{
    if (!connectionOpen())
        return ModemLines{};
    if (!hasModemLines_)
        return DescriptorLine::modemLines();
    auto now = std::chrono::steady_clock::now();
    // nextQuery_ starts at the clock's epoch, so the first call asks the driver. After a query at
    // 0 µs, calls up to 499 µs return cached_. Moving nextQuery_ before the ioctl makes a failed
    // query wait out the interval too, with the last good lines kept.
    if (now >= nextQuery_) {
        nextQuery_ = now + ModemQueryInterval;
        int lines = 0;
        if (::ioctl(input_, TIOCMGET, &lines) == 0)
            cached_ = ModemLines{(lines & TIOCM_CAR) != 0, (lines & TIOCM_CTS) != 0, (lines & TIOCM_DSR) != 0,
                                 (lines & TIOCM_RNG) != 0};
    }
    return cached_;
}

void TermiosLine::setFraming(const LineFraming& framing)
{
    termios modes{};
    if (::tcgetattr(input_, &modes) != 0)
        return;
    speed_t speed = NearestSpeed(framing.bitsPerSecond);
    ::cfsetispeed(&modes, speed);
    ::cfsetospeed(&modes, speed);
    // The character size is a field of several bits, so the old value must be cleared before a new
    // one is ORed in, or the two would mix.
    modes.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    switch (framing.dataBits) {
    case 5: modes.c_cflag |= CS5; break;
    case 6: modes.c_cflag |= CS6; break;
    case 7: modes.c_cflag |= CS7; break;
    default: modes.c_cflag |= CS8; break;
    }
    switch (framing.parity) {
    case 'O': modes.c_cflag |= PARENB | PARODD; break;
    case 'E': modes.c_cflag |= PARENB; break;
    case 'M': modes.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': modes.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (framing.stopBits == 2)
        modes.c_cflag |= CSTOPB;
    if (::tcsetattr(input_, TCSANOW, &modes) != 0)
        return;
    // The exact rate where the device takes it (any rate a UART divisor
    // gives, 14400 among them), the nearest fixed speed where it does not.
    if (!SetExactLineSpeed(input_, framing.bitsPerSecond))
        ::tcsetattr(input_, TCSANOW, &modes);
}

void TermiosLine::setModemControl(bool dataTerminalReady, bool requestToSend)
{
    if (!hasModemLines_)
        return;
    // TIOCMBIS and TIOCMBIC take a pointer to a mask and change just the bits in it, so each line
    // moves without disturbing the other.
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ::ioctl(input_, dataTerminalReady ? TIOCMBIS : TIOCMBIC, &dtr);
    ::ioctl(input_, requestToSend ? TIOCMBIS : TIOCMBIC, &rts);
}

} // namespace host
