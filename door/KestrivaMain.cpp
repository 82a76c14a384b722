#include <cstdio>
#include <cstring>

#include "common/SampleInstallation.h"
#include "door/DoorMainFlow.h"
#include "dos/Machine.h"
#include "runtime/DoorStartup.h"

namespace {

constexpr const char* Usage =
    "Usage: kestriva [DIR] [switches]\n"
    "  DIR  the door's directory, holding KESTRIVA.DAT, written so that the name\n"
    "       can be appended (/srv/bbs/doors/lastcall/ or C:\\DOORS\\LC\\)\n"
    "Switches: /B<bps> locked speed  /C<n> COM port  /F or /H maintenance\n"
    "          /L local logon  /M<xx> control-file suffix  /N<n> node\n"
    "          /P<path> drop-file directory  /R RIP locally  /V local display off\n"
    "          /W keep the DOS network kind\n"
    "The caller's line: KESTRIVA_COM1..KESTRIVA_COM4, or a DOOR32.SYS handle.\n"
    "See kestriva(1).\n";

// A BBS never passes these; only a lone --help or --version is taken.
bool answeredAlone(int argc, char** argv)
{
    if (argc != 2)
        return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("kestriva %s\n", kestriva::ProgramVersion);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (answeredAlone(argc, argv))
        return 0;
    return pc::RunProgram(argc, argv, [] {
        DoorProgramInitialize();
        DoorMain();
    });
}
