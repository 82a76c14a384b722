#include "bench/LeanIdleWait.h"

#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <stdexcept>
#include <string_view>

namespace {

// One round of the pulsing prompt as a door writes it, the attributes
// carried from step to step: bold stays on from the white step, so "30"
// is dark grey and "36" light cyan.
constexpr std::string_view PulseRound[] = {
    "\33[23;1f\33[30mMORE",     // dark grey
    "\33[23;1f\33[0mMORE",      // light grey
    "\33[23;1f\33[1;37mMORE",   // white
    "\33[36m\33[23;1fMORE",     // the prompt's own colour
};
constexpr long RoundSteps = sizeof PulseRound / sizeof PulseRound[0];

// The descriptor the child's line gets; every one above it is closed.
constexpr int ChildLine = 3;

// Whatever the caller typed is dropped; false once the line hung up.
bool lineStillUp(int line, short events)
{
    if (events & POLLIN) {
        char typed[64];
        ssize_t got = ::read(line, typed, sizeof typed);
        return got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR));
    }
    return !(events & (POLLHUP | POLLERR | POLLNVAL));
}

} // namespace

long LeanIdleWait(int line, int delayMs, long steps)
{
    const timespec delay{delayMs / 1000, (delayMs % 1000) * 1000000L};
    for (long step = 0; step < steps; ++step) {
        std::string_view bytes = PulseRound[step % RoundSteps];
        if (::write(line, bytes.data(), bytes.size()) < 0 && errno != EAGAIN && errno != EINTR)
            return step;
        pollfd entry{line, POLLIN, 0};
        if (::ppoll(&entry, 1, &delay, nullptr) > 0 && !lineStillUp(line, entry.revents))
            return step + 1;
    }
    return steps;
}

LeanIdleNode::LeanIdleNode(int delayMs) : pty_(std::make_unique<testing_support::TestPty>())
{
    termios raw = pty_->modes();
    ::cfmakeraw(&raw);
    ::tcsetattr(pty_->slave(), TCSANOW, &raw);
    caller_.attach(pty_->takeMaster());
    child_ = ::fork();
    if (child_ < 0)
        throw std::runtime_error("cannot start a lean idle waiter");
    if (child_ == 0) {
        // Only the line stays open: a master of another node held here
        // would keep that node's line up after its caller hung up.
        ::dup2(pty_->slave(), ChildLine);
        ::close_range(ChildLine + 1, UINT_MAX, 0);
        ::_exit(LeanIdleWait(ChildLine, delayMs, LONG_MAX) >= 0 ? 0 : 1);
    }
}

LeanIdleNode::~LeanIdleNode() { stop(); }

void LeanIdleNode::stop()
{
    caller_.hangUp();
    if (child_ > 0)
        ::waitpid(child_, nullptr, 0);
    child_ = -1;
}
