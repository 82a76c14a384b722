#pragma once
// EXEC (int 21h 4Bh) and its return code (4Dh): run another program and wait
// for it to end. The program is a Linux one; its name without a folder is
// looked for beside the running program, then on the environment's PATH.
// It reads no keys (its input is empty) and its output is handed back as
// lines, for the program that ran it to report.
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct ExecResult {
    bool ran = false;                 // false: not found, or it could not be started
    int returnCode = -1;              // what 4Dh gives once it has run
    std::vector<std::string> output;  // its non-empty output lines, in order
    std::string problem;              // why it did not run (ran false)
};

ExecResult Exec(std::string_view program, const std::vector<std::string>& arguments);

// A program that hosts the door in-process (with files of its own in place
// of the installation's) runs no other program on the door's behalf: Exec
// then runs nothing and gives the reason. The machine's reset allows it again.
void RefuseExec(std::string reason);
void AllowExec();

} // namespace dos
