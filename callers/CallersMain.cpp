// kestriva-callers: keeps the last-callers file for boards that write none.
#include <csignal>
#include <string>
#include <vector>

#include "callers/CallersRun.h"

int main(int argc, char** argv)
{
    // A file-size limit is a write error ("File too large") that the
    // command reports and cleans up after, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return callers::RunCallers(std::vector<std::string>(argv + 1, argv + argc));
}
