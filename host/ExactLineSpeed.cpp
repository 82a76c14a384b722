#include "host/ExactLineSpeed.h"

// The kernel's own terminal structures: they cannot live beside the C
// library's <termios.h>, so this file includes only these.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdlib>

namespace host {
namespace {

// Two percent: what the receiving end of an asynchronous line tolerates.
constexpr uint32_t TolerancePerMille = 20;

bool closeEnough(uint32_t made, uint32_t asked)
{
    return static_cast<uint64_t>(std::labs(static_cast<long>(made) - static_cast<long>(asked))) * 1000 <=
           static_cast<uint64_t>(asked) * TolerancePerMille;
}

} // namespace

bool SetExactLineSpeed(int fd, uint32_t bitsPerSecond)
{
    if (bitsPerSecond == 0)
        return false;
    termios2 modes{};
    if (::ioctl(fd, TCGETS2, &modes) != 0)
        return false;
    modes.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    modes.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    modes.c_ispeed = bitsPerSecond;
    modes.c_ospeed = bitsPerSecond;
    if (::ioctl(fd, TCSETS2, &modes) != 0)
        return false;
    termios2 made{};
    if (::ioctl(fd, TCGETS2, &made) != 0)
        return false;
    return closeEnough(made.c_ospeed, bitsPerSecond) && closeEnough(made.c_ispeed, bitsPerSecond);
}

uint32_t LineSpeedOf(int fd)
{
    termios2 modes{};
    if (::ioctl(fd, TCGETS2, &modes) != 0)
        return 0;
    return modes.c_ospeed;
}

} // namespace host
