#pragma once
// The floor of a door idle at its pulsing prompt: a lean model of one
// door's wait, written as tight as we can. Each step is what the prompt
// costs at the least: one write of the step's bytes to the line (the bytes
// a door writes there: the prompt "MORE" at column 1, row 23, drawn dark
// grey, light grey, white, then light cyan, round after round) and one
// ppoll on the line with the prompt's delay as its timeout.
#include <sys/types.h>

#include <memory>

#include "tests/support/PeerEnd.h"
#include "tests/support/TestPty.h"

// Steps on line until steps are made or the line hangs up (POLLHUP, or a
// read of nothing); what a caller types is read and dropped. Returns the
// steps made.
long LeanIdleWait(int line, int delayMs, long steps);

// One lean idle waiter in a child process of its own, on a raw pty whose
// master this process reads as a caller's line. It waits until the caller
// hangs up; the destructor hangs up and reaps it.
class LeanIdleNode {
public:
    explicit LeanIdleNode(int delayMs);
    ~LeanIdleNode();
    LeanIdleNode(const LeanIdleNode&) = delete;
    LeanIdleNode& operator=(const LeanIdleNode&) = delete;

    pid_t pid() const { return child_; }
    peers::PeerEnd& caller() { return caller_; }
    // Hangs up the caller's line and reaps the child.
    void stop();

private:
    std::unique_ptr<testing_support::TestPty> pty_;
    peers::PeerEnd caller_;
    pid_t child_ = -1;
};
