#pragma once
// The caller's end of a line for tests: a connected socket pair whose other
// end COM1 is plugged into (KESTRIVA_COM1=fd:N). The test reads what the
// door sends, types as the caller, and hangs up.
#include <functional>
#include <string>

namespace testing_support {

class CallerLine {
public:
    // Plugs COM port number port (1..4) into the line; call after the
    // machine was booted and before the door opens the port.
    explicit CallerLine(int port = 1);
    ~CallerLine();
    CallerLine(const CallerLine&) = delete;
    CallerLine& operator=(const CallerLine&) = delete;

    // Everything the door sent so far.
    const std::string& received();
    // Bytes as the caller types them, at once.
    void type(const std::string& bytes);
    void hangUp();

    // Runs at every defined point of the machine while the door runs, with
    // what was received so far: a scripted caller answering what it sees.
    void whileRunning(std::function<void(CallerLine&)> script);

private:
    int callerEnd_ = -1;
    int doorEnd_ = -1;
    int pollId_ = 0;
    bool inScript_ = false;
    std::string received_;
    std::function<void(CallerLine&)> script_;
};

// Scripts for whileRunning. A caller who presses a key (a space) each time
// the prompt text arrives anew:
std::function<void(CallerLine&)> AnswerEveryPrompt(std::string prompt = "MORE");
// and one who hangs up once text has arrived.
std::function<void(CallerLine&)> HangUpOnSeeing(std::string text);

} // namespace testing_support
