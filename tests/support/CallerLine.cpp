/*
 * A socket pair serves as the serial line, the door finding its end by the descriptor number put
 * in the environment. What the door sends gathers in one buffer, which scripts search from the
 * start. whileRunning hangs a script on a service poll, so the test can answer while the door
 * runs.
 */
#include "tests/support/CallerLine.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "dos/DosProcess.h"
#include "machine/DefinedPoints.h"

namespace testing_support {

CallerLine::CallerLine(int port)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        throw std::runtime_error("socketpair failed");
    callerEnd_ = ends[0];
    doorEnd_ = ends[1];
    ::fcntl(callerEnd_, F_SETFL, ::fcntl(callerEnd_, F_GETFL) | O_NONBLOCK);
    pc::SetTestEnvironment("KESTRIVA_COM" + std::to_string(port), "fd:" + std::to_string(doorEnd_));
}

CallerLine::~CallerLine()
{
    // The poll's lambda captures this object, so it must go first.
    if (pollId_)
        pc::RemoveServicePoll(pollId_);
    hangUp();
    if (doorEnd_ >= 0)
        ::close(doorEnd_);
}

const std::string& CallerLine::received()
{
    char buffer[4096];
    for (;;) {
        if (callerEnd_ < 0)
            break;
        // Non-blocking: -1 for nothing waiting or 0 for a closed far end stops the loop.
        ssize_t got = ::read(callerEnd_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        received_.append(buffer, static_cast<std::size_t>(got));
    }
    return received_;
}

void CallerLine::type(const std::string& bytes)
{
    if (callerEnd_ >= 0 && !bytes.empty() && ::write(callerEnd_, bytes.data(), bytes.size()) < 0)
        throw std::runtime_error("the caller's line would not take the keys");
}

// Drains the line before closing, so received() keeps the door's last bytes; -1 turns a second
// call into a no-op.
void CallerLine::hangUp()
{
    if (callerEnd_ >= 0) {
        received();
        ::close(callerEnd_);
    }
    callerEnd_ = -1;
}

void CallerLine::whileRunning(std::function<void(CallerLine&)> script)
{
    script_ = std::move(script);
    if (!pollId_)
        pollId_ = pc::AddServicePoll([this] {
            // Stops a script that reaches a defined point itself from being entered again.
            if (inScript_ || !script_)
                return;
            inScript_ = true;
            script_(*this);
            inScript_ = false;
        });
}

std::function<void(CallerLine&)> AnswerEveryPrompt(std::string prompt)
{
    // With one prompt answered and three now in the buffer, one space goes out and answered
    // becomes 3.
    return [prompt = std::move(prompt), answered = std::size_t{0}](CallerLine& line) mutable {
        std::size_t prompts = 0;
        for (std::size_t at = line.received().find(prompt); at != std::string::npos;
             at = line.received().find(prompt, at + 1))
            ++prompts;
        if (prompts > answered) {
            line.type(" ");
            answered = prompts;
        }
    };
}

std::function<void(CallerLine&)> HangUpOnSeeing(std::string text)
{
    return [text = std::move(text)](CallerLine& line) {
        if (line.received().find(text) != std::string::npos)
            line.hangUp();
    };
}

} // namespace testing_support
