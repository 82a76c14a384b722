/*
 * Runs a line over two descriptors it does not own, switching a terminal on the input to raw mode
 * until destruction.
 */
#include "host/StdioLine.h"

#include <unistd.h>

namespace host {

StdioLine::~StdioLine()
{
    // Unset for pipes, which have no modes to restore.
    if (modesSaved_)
        ::tcsetattr(input_, TCSANOW, &saved_);
}

std::unique_ptr<StdioLine> StdioLine::Open(int inputFd, int outputFd)
{
    std::unique_ptr<StdioLine> line(new StdioLine());
    line->adopt(inputFd, outputFd, false);
    if (::isatty(inputFd) && ::tcgetattr(inputFd, &line->saved_) == 0) {
        line->modesSaved_ = true;
        termios raw = line->saved_;
        ::cfmakeraw(&raw);
        ::tcsetattr(inputFd, TCSANOW, &raw);
    }
    return line;
}

} // namespace host
