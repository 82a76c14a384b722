// The whole door, logged on locally, over a fuzzed KESTRIVA.DAT (the first
// 2357 bytes of the input) and a fuzzed LASTCALL.BBS (the rest). The drive
// C: of the installation is the scratch directory's C/, laid out as the
// demo installation is: the door in C:\KESTRIVA\, the BBS in C:\RA.
#include <filesystem>

#include "common/ConfigFile.h"
#include "door/DoorMainFlow.h"
#include "fuzz/FuzzSupport.h"
#include "dos/DosProcess.h"
#include "machine/Keyboard.h"
#include "runtime/DoorStartup.h"

using namespace fuzz_support;

namespace {

// Long enough for every pause the door makes on its own; a door that still
// waits after this has run out of the keys typed for it.
constexpr uint64_t ClockLimitMs = 30 * 60 * 1000;

// Enter at the name prompt, then a key for every page.
const std::string TypedKeys = "\r" + std::string(64, ' ');

const char* const ControlFileText = "BBSTYPE LOCAL\r\nSTATUS ON\r\nMAXTIME 60\r\n";
const char* const ScreenText =
    "\x1b[0m\x1b[2J\x1b[1;1H\x1b[1;33mLAST CALLERS\x1b[3;60HToday:\x1b[0m\x1a never shown";

void prepareMachine()
{
    pc::SetTestEnvironment("KESTRIVA_DRIVE_C", ScratchPath("C"));
    pc::SetTestEnvironment("RA", "C:\\RA");
    dos::SetCommandLine({"C:\\KESTRIVA\\"});
    pc::TypeWhenIdle(TypedKeys);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The control file and screen sit where the demo's record names them
    // and, for records with a relative path, in the current directory.
    WriteScratchFile("C/KESTRIVA/KESTRIVA.CTL", ControlFileText);
    WriteScratchFile("C/KESTRIVA/LASTCALL.ANS", ScreenText);
    WriteScratchFile("C/KESTRIVA/SCREEN.ANS", ScreenText);
    WriteScratchFile("C/RA/.keep", "");
    std::filesystem::current_path(ScratchPath("C/KESTRIVA"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string_view input = AsText(data, size);
    std::string_view config = input.substr(0, kestriva::ConfigRecordSize);
    std::string_view callers = input.substr(config.size());
    WriteScratchFile("C/KESTRIVA/KESTRIVA.DAT", config);
    WriteScratchFile("C/RA/LASTCALL.BBS", callers);

    BootMachine(ClockLimitMs);
    prepareMachine();
    Outcome outcome = RunProgram([] {
        DoorProgramInitialize();
        DoorMain();
    });
    if (outcome.ending == Ending::Waited)
        return 0;
    Check(outcome.ending == Ending::Halted, "the door ends through Halt");
    if (config.size() == kestriva::ConfigRecordSize)
        Check(outcome.exitCode == 0, "every end of a session with readable files gives exit code 0");
    else
        Check(outcome.exitCode != 0, "a short KESTRIVA.DAT is an I/O error");
    return 0;
}
