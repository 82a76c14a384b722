#include "runtime/Door32DropFile.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "bbsfiles/Cp437Text.h"
#include "machine/InheritedLines.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

constexpr uint8_t FirstComPort = 1;

[[noreturn]] void refuseHandle(const std::string& problem, std::string_view sysopDetail = {})
{
    DoorFatalError(std::string(Door32FileName) + " line " + std::to_string(Door32Line::Handle) + ": " + problem,
                   sysopDetail);
}

// Whether the session speaks telnet on the caller's line: a telnet comm
// type, unless the control file says the BBS took telnet out itself.
bool speaksTelnet(int32_t commType)
{
    return commType == static_cast<int32_t>(Door32CommType::Telnet) && DoorSession.Door32Telnet;
}

// The session's COM port takes the inherited handle as its line: a telnet
// connection speaks telnet, a serial one is a plain line. A KESTRIVA_COMn
// the sysop set for that port wins over the handle, whatever the line holds.
void plugCallerHandle(int32_t commType, const std::string& handleText)
{
    std::optional<int> handle = bbsfiles::Door32Handle(handleText);
    std::string problem;
    pc::InheritedLineResult result =
        pc::PlugInheritedLine(DoorSession.ComPort - 1, handle.value_or(-1), speaksTelnet(commType), problem);
    if (result != pc::InheritedLineResult::Refused)
        return;
    if (handleText.empty())
        refuseHandle("no descriptor number");
    if (!handle)
        refuseHandle("\"" + handleText + "\" is not a descriptor number");
    if (*handle == bbsfiles::NoHandlePassed)
        refuseHandle(std::to_string(*handle) + " is " + problem,
                     "A BBS that passes no handle (-1) needs the caller's line named: KESTRIVA_COM" +
                         std::to_string(DoorSession.ComPort) + "=stdio, fd:N or tcp:HOST:PORT.");
    refuseHandle(std::to_string(*handle) + " is " + problem);
}

void chooseComPort()
{
    // The file names no port: the one COMPORT or /C chose, else COM1. A
    // port the machine does not have stays as chosen (and is not ready).
    if (DoorSession.ComPort == 0)
        DoorSession.ComPort = FirstComPort;
}

bool isSocket(int descriptor)
{
    struct stat info{};
    return ::fstat(descriptor, &info) == 0 && S_ISSOCK(info.st_mode);
}

// A local comm type beside a descriptor (WWIV on Linux writes 0 for every
// caller): the caller is there when the descriptor is a connected socket the
// door inherited, which then carries the caller's telnet. Anything else
// leaves the session local.
bool plugSocketOfLocalCommType(const bbsfiles::DropFileFacts& facts)
{
    int handle = bbsfiles::Door32Handle(facts.handleLine).value_or(-1);
    if (!isSocket(handle))
        return false;
    uint8_t chosenPort = DoorSession.ComPort;
    chooseComPort();
    std::string problem;
    pc::InheritedLineResult result = pc::PlugInheritedLine(DoorSession.ComPort - 1, handle, true, problem);
    if (result == pc::InheritedLineResult::Plugged || result == pc::InheritedLineResult::SettingWins)
        return true;
    DoorSession.ComPort = chosenPort;
    return false;
}

} // namespace

void ReadDoor32Sys()
{
    bbsfiles::DropFileFacts facts = bbsfiles::Door32Facts(
        DropFileLines::readOrFail(Door32FileName, "Opening \"DOOR32.SYS\".", "Cannot load DOOR32.SYS"));
    TakeDropFileCall(facts);
    StoreSplitName(bbsfiles::UpperCaseText(facts.userName), DoorSession.UserFirstName, DoorSession.UserLastName);
    if (std::optional<uint8_t> node = bbsfiles::NodeNumber(facts.node.value_or(-1)))
        DoorSession.NodeNumber = *node;

    if (DoorSession.LocalMode) {
        if (bbsfiles::Door32LocalWithHandle(facts) && plugSocketOfLocalCommType(facts))
            DoorSession.LocalMode = false;
        return;
    }
    chooseComPort();
    plugCallerHandle(facts.commType, facts.handleLine);
}
