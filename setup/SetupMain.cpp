#include <cstdio>
#include <optional>

#include "dos/ProgramRun.h"
#include "setup/SetupCommandLine.h"
#include "setup/SetupProgram.h"

int main(int argc, char** argv)
{
    if (std::optional<int> code = kestriva::RunSetupCommandLine(argc, argv))
        return *code;
    // The setup is edited at the keyboard and nowhere else: without the
    // sysop's terminal it would wait for keys that can never come.
    if (dos::ChooseLocalScreen() != dos::LocalScreen::Terminal) {
        std::fprintf(stderr, "kestriva-setup needs a terminal for its screen and keys; none is available.\n");
        return 1;
    }
    return dos::RunProgram(argc, argv, kestriva::SetupMain);
}
