// kestriva-callers: keeps the last-callers file for boards that write none.
#include <string>
#include <vector>

#include "callers/CallersRun.h"

int main(int argc, char** argv)
{
    return callers::RunCallers(std::vector<std::string>(argv + 1, argv + argc));
}
