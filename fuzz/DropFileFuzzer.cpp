// The drop-file readers as LoadDropFile dispatches them. Byte 0 picks the
// BBS type (modulo 16, so types without a reader come up too), byte 1 is the
// node number, the rest is the drop file the type reads; for the local logon
// it is what the sysop types instead.
#include "fuzz/FuzzSupport.h"
#include "machine/Keyboard.h"
#include "runtime/DoorSession.h"
#include "runtime/DorinfoDropFiles.h"
#include "runtime/DropFileDispatch.h"

using namespace fuzz_support;

namespace {

constexpr uint64_t ClockLimitMs = 60'000;

// The name has to be the one the reader of this type opens, or the fuzzed bytes never reach it. An
// empty name means that no file is written or removed for the type.
std::string dropFileName(uint8_t bbsType, uint8_t node)
{
    switch (bbsType) {
    case 3:
    case 7: return DorinfoFileName(node);
    case 4: return "PCBOARD.SYS";
    case 5: return "CHAIN.TXT";
    case 6:
    case 10: return "PCBOARD.SYS";
    case 8: return "INFO.BBS";
    case 9: return "DORINFO1.DEF";
    case 11: return "DOOR.SYS";
    case 12: return "SFDOORS.DAT";
    case 13: return "JUMPER.DAT";
    case 14: return "TRIBBS.SYS";
    // Types 0, 1, 2 and 15 end up here. Type 1 gets its input from the keyboard instead.
    default: return "";
    }
}

void checkSession()
{
    const DoorSessionRecord& s = DoorSession;
    Check(s.UserFirstName.size() <= NameFieldLimit, "caller's first name within its field");
    Check(s.UserLastName.size() <= NameFieldLimit, "caller's last name within its field");
    Check(s.SysopFirstName.size() <= NameFieldLimit, "sysop's first name within its field");
    Check(s.SysopLastName.size() <= NameFieldLimit, "sysop's last name within its field");
    // Only the ASCII letters a to z count as lower case; bytes above 127 pass whatever they are.
    for (char c : s.UserFirstName + s.UserLastName)
        Check(!(c >= 'a' && c <= 'z'), "caller's names upper-cased");
    Check(s.MinutesLeft <= static_cast<int32_t>(s.MaxMinutes), "minutes capped at the maximum");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Two bytes are used up by the type and the node. An input of exactly two bytes is still run,
    // with an empty drop file or no keys.
    if (size < 2)
        return 0;
    // A first byte of 29 gives type 13, for example, and so JUMPER.DAT.
    const uint8_t bbsType = data[0] % 16;
    const uint8_t node = data[1];
    std::string_view rest = AsText(data + 2, size - 2);

    BootMachine(ClockLimitMs);
    // The session is a global that keeps its values from one input to the next, so it is reset
    // before the fields LoadDropFile needs are filled in.
    DoorSession = DoorSessionRecord{};
    DoorSession.DropFilePath = ScratchDosDirectory();
    DoorSession.BbsType = bbsType;
    DoorSession.NodeNumber = node;
    std::string fileName = dropFileName(bbsType, node);
    if (!fileName.empty())
        WriteScratchFile(fileName, rest);
    else if (bbsType == 1)
        pc::TypeWhenIdle(rest);

    Outcome outcome = RunProgram(LoadDropFile);
    // A run that ended in Waited passes here too, because its exit code keeps the default of 0;
    // the check on Waited below deals with that case.
    Check(outcome.exitCode == 0, "a bad drop file ends with exit code 0");
    if (outcome.ending == Ending::Returned)
        checkSession();
    if (outcome.ending == Ending::Waited)
        Check(bbsType == 1, "only the local logon waits for keys");
    // A file left behind could be found by a later input that picks a type or node for which
    // nothing is written under that name, and the result would then depend on the order of inputs.
    if (!fileName.empty())
        std::remove(ScratchPath(fileName).c_str());
    return 0;
}
