// The door control file and the command line: the input up to its first NUL
// byte is KESTRIVA.CTL, every NUL-separated piece after it one argument.
#include <filesystem>

#include "fuzz/FuzzSupport.h"
#include "dos/DosProcess.h"
#include "runtime/ControlFile.h"
#include "runtime/DoorSession.h"

using namespace fuzz_support;

namespace {

constexpr uint64_t ClockLimitMs = 10'000;

void checkSession()
{
    const DoorSessionRecord& s = DoorSession;
    Check(s.SysopFirstName.size() <= NameFieldLimit, "sysop first name within its field");
    Check(s.SysopLastName.size() <= NameFieldLimit, "sysop last name within its field");
    Check(s.ControlFileSuffix.size() <= 2, "control-file suffix within two characters");
    Check(s.DropFilePath.size() <= 255, "drop-file path within 255 characters");
    Check(s.BbsType <= 14 && s.BbsType != 2, "a BBS type that has a name");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnterScratchDirectory();
    // A suffix from /M names a file that is not there; the fallback then
    // reads the same text.
    std::error_code ignored;
    std::filesystem::create_symlink("KESTRIVA.CTL", ScratchPath(FallbackControlFile), ignored);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::vector<std::string> pieces = SplitAt(AsText(data, size), '\0');
    WriteScratchFile("KESTRIVA.CTL", pieces.front());
    pieces.erase(pieces.begin());

    BootMachine(ClockLimitMs);
    DoorSession = DoorSessionRecord{};
    dos::SetCommandLine(pieces);
    Outcome outcome = RunProgram([] { ReadControlFile("KESTRIVA.CTL"); });
    Check(outcome.ending != Ending::Waited, "reading the control file waits for nothing");
    Check(outcome.exitCode == 0, "a bad control file ends with exit code 0");
    if (outcome.ending == Ending::Returned)
        checkSession();
    return 0;
}
