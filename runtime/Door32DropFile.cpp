#include "runtime/Door32DropFile.h"

#include <string>

#include "local/TextHelpers.h"
#include "pc/InheritedLines.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

constexpr const char* FileName = "DOOR32.SYS";
constexpr int HandleLine = 2;
constexpr uint8_t FirstComPort = 1;

bool isRemote(int32_t commType)
{
    return commType == static_cast<int32_t>(Door32CommType::Serial) ||
           commType == static_cast<int32_t>(Door32CommType::Telnet);
}

// The session's COM port takes the inherited handle as its line: a telnet
// connection speaks telnet, a serial one is a plain line. A KESTRIVA_COMn
// the sysop set for that port wins over the handle.
void plugCallerHandle(int32_t commType, int32_t handle)
{
    bool telnet = commType == static_cast<int32_t>(Door32CommType::Telnet);
    pc::InheritedLineResult result = pc::PlugInheritedLine(DoorSession.ComPort - 1, handle, telnet);
    if (result == pc::InheritedLineResult::NotOpen)
        DoorFatalError(std::string(FileName) + " line " + std::to_string(HandleLine) + ": " +
                           std::to_string(handle) + " is not an open descriptor",
                       "A BBS that passes no handle (-1) needs the caller's line named: KESTRIVA_COM" +
                           std::to_string(DoorSession.ComPort) + "=stdio, fd:N or tcp:HOST:PORT.");
}

} // namespace

uint8_t Door32GraphicsLevel(int32_t emulation)
{
    switch (emulation) {
    case 1: case 2: case 4: return 3;
    case 3: return 5;
    default: return 1;
    }
}

void ReadDoor32Sys()
{
    DropFileLines lines;
    lines.openWithNotice(FileName, "Opening \"DOOR32.SYS\".", "Cannot load DOOR32.SYS");

    int32_t commType = ReadNumber(lines.line(1));
    int32_t handle = ReadNumber(lines.line(HandleLine));
    DoorSession.BaudRate = ReadNumber(lines.line(3));
    StoreSplitName(UpperCaseText(lines.line(6)), DoorSession.UserFirstName, DoorSession.UserLastName);
    DoorSession.MinutesLeft = static_cast<int16_t>(ReadNumber(lines.line(9)));
    DoorSession.GraphicsLevel = Door32GraphicsLevel(ReadNumber(lines.line(10)));
    DoorSession.NodeNumber = static_cast<uint8_t>(ReadNumber(lines.line(11)));

    DoorSession.LocalMode = !isRemote(commType);
    if (DoorSession.LocalMode)
        return;
    // The file names no port: the one COMPORT or /C chose, else COM1. A
    // port the machine does not have stays as chosen (and is not ready).
    if (DoorSession.ComPort == 0)
        DoorSession.ComPort = FirstComPort;
    plugCallerHandle(commType, handle);
}
