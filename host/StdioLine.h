#pragma once
// A line over standard input and standard output (a door started by a
// program that talks to it through pipes or its own terminal). Carrier is
// "standard input is open and standard output takes bytes". A terminal on
// standard input is put in raw mode and given back at the end.
#include <termios.h>

#include <memory>

#include "host/DescriptorLine.h"

namespace host {

class StdioLine : public DescriptorLine {
public:
    ~StdioLine() override;
    static std::unique_ptr<StdioLine> Open(int inputFd = 0, int outputFd = 1);

private:
    StdioLine() = default;
    termios saved_{};
    bool modesSaved_ = false;
};

} // namespace host
