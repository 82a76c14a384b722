#include "runtime/Door32DropFile.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "local/TextHelpers.h"
#include "machine/InheritedLines.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

constexpr uint8_t FirstComPort = 1;
// What a BBS writes on the handle line when it hands over no descriptor.
constexpr int NoHandlePassed = -1;

[[noreturn]] void refuseHandle(const std::string& problem, std::string_view sysopDetail = {})
{
    DoorFatalError(std::string(Door32FileName) + " line " + std::to_string(Door32Line::Handle) + ": " + problem,
                   sysopDetail);
}

// The handle line holds a descriptor number and nothing else (spaces
// aside); the number rule's 0 for anything else would name standard input.
std::optional<int> readHandle(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The session's COM port takes the inherited handle as its line: a telnet
// connection speaks telnet, a serial one is a plain line. A KESTRIVA_COMn
// the sysop set for that port wins over the handle, whatever the line holds.
void plugCallerHandle(int32_t commType, const std::string& handleText)
{
    bool telnet = commType == static_cast<int32_t>(Door32CommType::Telnet);
    std::optional<int> handle = readHandle(handleText);
    std::string problem;
    pc::InheritedLineResult result = pc::PlugInheritedLine(DoorSession.ComPort - 1, handle.value_or(-1), telnet, problem);
    if (result != pc::InheritedLineResult::Refused)
        return;
    if (handleText.empty())
        refuseHandle("no descriptor number");
    if (!handle)
        refuseHandle("\"" + handleText + "\" is not a descriptor number");
    if (*handle == NoHandlePassed)
        refuseHandle(std::to_string(*handle) + " is " + problem,
                     "A BBS that passes no handle (-1) needs the caller's line named: KESTRIVA_COM" +
                         std::to_string(DoorSession.ComPort) + "=stdio, fd:N or tcp:HOST:PORT.");
    refuseHandle(std::to_string(*handle) + " is " + problem);
}

} // namespace

bool Door32IsRemote(int32_t commType)
{
    return commType == static_cast<int32_t>(Door32CommType::Serial) ||
           commType == static_cast<int32_t>(Door32CommType::Telnet);
}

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
    lines.openWithNotice(Door32FileName, "Opening \"DOOR32.SYS\".", "Cannot load DOOR32.SYS");

    int32_t commType = ReadNumber(lines.line(Door32Line::CommType));
    std::string handle = lines.line(Door32Line::Handle);
    DoorSession.BaudRate = ReadNumber(lines.line(Door32Line::Speed));
    StoreSplitName(UpperCaseText(lines.line(Door32Line::UserName)), DoorSession.UserFirstName,
                   DoorSession.UserLastName);
    DoorSession.MinutesLeft = static_cast<int16_t>(ReadNumber(lines.line(Door32Line::Minutes)));
    DoorSession.GraphicsLevel = Door32GraphicsLevel(ReadNumber(lines.line(Door32Line::Emulation)));
    DoorSession.NodeNumber = static_cast<uint8_t>(ReadNumber(lines.line(Door32Line::Node)));

    DoorSession.LocalMode = !Door32IsRemote(commType);
    if (DoorSession.LocalMode)
        return;
    // The file names no port: the one COMPORT or /C chose, else COM1. A
    // port the machine does not have stays as chosen (and is not ready).
    if (DoorSession.ComPort == 0)
        DoorSession.ComPort = FirstComPort;
    plugCallerHandle(commType, handle);
}
