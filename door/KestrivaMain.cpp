#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/LongOptions.h"
#include "common/SampleInstallation.h"
#include "door/DoorMainFlow.h"
#include "door/InstallationCheck.h"
#include "dos/ProgramRun.h"
#include "runtime/DoorStartup.h"

namespace {

const cli::Program DoorProgram = {
    "kestriva",
    "Usage: kestriva [DIR] [switches]\n"
    "       kestriva --check [DIR] [switches]\n"
    "       kestriva --help | --version\n",
    "  DIR  the door's directory, holding KESTRIVA.DAT (/srv/bbs/doors/lastcall\n"
    "       or C:\\DOORS\\LC\\); without it the current directory\n"
    "Switches: /B<bps> locked speed  /C<n> COM port  /F or /H maintenance\n"
    "          /L local logon  /M<xx> control-file suffix  /N<n> node\n"
    "          /P<path> drop-file directory  /R RIP locally  /V local display off\n"
    "          /W keep the DOS network kind\n"
    "Environment:\n"
    "  RA                   the RemoteAccess directory, holding LASTCALL.BBS\n"
    "  KESTRIVA_COM1..4     the caller's line: a device or pty, tcp:HOST:PORT,\n"
    "                       listen:[HOST:]PORT, unix:PATH, fd:N, stdio (telnet+\n"
    "                       before tcp:, listen:, unix:, fd: speaks telnet); else\n"
    "                       a DOOR32.SYS handle\n"
    "  KESTRIVA_COM1_UTF8   1: that caller's terminal speaks UTF-8 (also _2.._4)\n"
    "  KESTRIVA_DRIVE_X     the Linux directory of DOS drive X:\n"
    "  KESTRIVA_LOCAL=none  no local screen\n"
    "  KESTRIVA_FOSSIL, KESTRIVA_FOSSIL_ID, KESTRIVA_DIGI, KESTRIVA_DIGI_NAME,\n"
    "  KESTRIVA_DIGI_VERSION, KESTRIVA_DIGI_BOARD  the FOSSIL and DigiBoard drivers\n"
    "--check reads the installation as the door would and says what would stop\n"
    "or spoil a session (exit code 0: a caller would be served). See kestriva(1).\n",
    kestriva::ProgramVersion,
};

// A BBS starts the door with its directory and switches, never with a lone
// word beginning with "--": that is a long option (--help, --version, else
// a usage error). Every other command line is the door's own, read as ever.
std::optional<int> answeredAlone(int argc, char** argv)
{
    if (argc != 2 || std::strncmp(argv[1], "--", 2) != 0)
        return std::nullopt;
    cli::LongOptions table;
    return cli::ReadCommandLine(DoorProgram, table, {argv[1]});
}

// kestriva --check [DIR] [switches]: the rest of the command line is the
// door's own, read on the machine as the door reads it, with no screen.
int runCheck(int argc, char** argv)
{
    std::vector<CheckLine> lines;
    argv[1] = argv[0];
    int code = dos::RunProgram(
        argc - 1, argv + 1, [&lines] { lines = CheckInstallation(); }, dos::LocalScreen::Memory);
    if (code != 0)
        return code;
    std::fputs(CheckReport(lines).c_str(), stdout);
    return CheckExitCode(lines);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--check") == 0)
        return runCheck(argc, argv);
    if (std::optional<int> answered = answeredAlone(argc, argv))
        return *answered;
    // The sysop's terminal is taken once the drop file has said where the
    // caller is: never the caller's own terminal, never one too small for a
    // caller who does not need it.
    dos::LocalScreen screen = dos::ChooseLocalScreen();
    return dos::RunProgram(
        argc, argv,
        [] {
            DoorProgramInitialize();
            DoorMain();
        },
        screen == dos::LocalScreen::Terminal ? dos::LocalScreen::TerminalWhenAsked : screen);
}
