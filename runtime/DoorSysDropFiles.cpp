#include "runtime/DoorSysDropFiles.h"

#include <algorithm>
#include <string>

#include "local/TextHelpers.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

uint8_t portNumber(const std::string& line) { return static_cast<uint8_t>(ReadNumber(line)); }
int16_t minutesNumber(const std::string& line) { return static_cast<int16_t>(ReadNumber(line)); }

} // namespace

uint8_t DoorSysComPort(std::string_view line)
{
    std::string rest(line.substr(std::min<std::size_t>(3, line.size())));
    if (rest.size() >= 2)
        rest.erase(1, 1);
    return static_cast<uint8_t>(ReadNumber(rest));
}

void ReadDoorSys()
{
    DropFileLines lines;
    lines.openWithNotice("DOOR.SYS", "Opening \"DOOR.SYS\".", "Cannot load DOOR.SYS");

    DoorSession.ComPort = DoorSysComPort(lines.line(1));
    DoorSession.LocalMode = DoorSession.ComPort == 0;
    DoorSession.BaudRate = ReadNumber(lines.line(5));
    StoreSplitName(UpperCaseText(lines.line(10)), DoorSession.UserFirstName, DoorSession.UserLastName);
    DoorSession.MinutesLeft = minutesNumber(lines.line(19));
    std::string graphics = lines.line(20);
    DoorSession.GraphicsLevel = graphics == "GR" ? 3 : graphics == "RIP" ? 5 : 1;
}

void ReadSfDoorsDat()
{
    DropFileLines lines;
    lines.openWithNotice("SFDOORS.DAT", "Opening \"SFDOORS.DAT\".", "Cannot load SFDOORS.DAT");

    StoreSplitName(UpperCaseText(lines.line(2)), DoorSession.UserFirstName, DoorSession.UserLastName);
    DoorSession.BaudRate = ReadNumber(lines.line(5));
    // The port alone decides whether the session is local; the speed line
    // only gives the speed.
    DoorSession.ComPort = portNumber(lines.line(6));
    DoorSession.LocalMode = DoorSession.ComPort == 0;
    DoorSession.MinutesLeft = minutesNumber(lines.line(7));
    DoorSession.GraphicsLevel = UpperCaseText(lines.line(10)) == "TRUE" ? 3 : 1;
    lines.line(11);
}

void ReadJumperDat()
{
    DoorSession.LocalMode = false;
    DropFileLines lines;
    lines.openWithNotice("JUMPER.DAT", "Opening JUMPER.DAT", "Cannot open JUMPER.DAT");

    StoreSessionText(DoorSession.UserFirstName, lines.line(5));
    StoreSessionText(DoorSession.UserLastName, lines.line(6));
    DoorSession.MinutesLeft = minutesNumber(lines.line(8));
    DoorSession.ComPort = portNumber(lines.line(9));
    if (DoorSession.ComPort == 0)
        DoorSession.LocalMode = true;
    DoorSession.BaudRate = ReadNumber(lines.line(10));
    if (DoorSession.BaudRate == 0)
        DoorSession.LocalMode = true;

    std::string graphicsFlag = lines.line(15);
    std::string colourFlag = lines.line(16);
    DoorSession.GraphicsLevel = 1;
    if (graphicsFlag == "TRUE" && colourFlag == "FALSE")
        DoorSession.GraphicsLevel = 2;
    if (colourFlag == "TRUE")
        DoorSession.GraphicsLevel = 3;
}

void ReadTribbsSys()
{
    DoorSession.LocalMode = false;
    DropFileLines lines;
    lines.openWithNotice("TRIBBS.SYS", "Opening TRIBBS.SYS", "Cannot open TRIBBS.SYS");

    StoreSplitName(UpperCaseText(lines.line(2)), DoorSession.UserFirstName, DoorSession.UserLastName);
    DoorSession.GraphicsLevel = lines.line(6) == "Y" ? 3 : 1;
    DoorSession.MinutesLeft = minutesNumber(lines.line(7));
    DoorSession.NodeNumber = static_cast<uint8_t>(ReadNumber(lines.line(11)));
    DoorSession.ComPort = portNumber(lines.line(12));
    if (DoorSession.ComPort == 0)
        DoorSession.LocalMode = true;
    DoorSession.BaudRate = ReadNumber(lines.line(13));
    if (DoorSession.BaudRate == 0)
        DoorSession.LocalMode = true;
    // The port runs at the locked speed of line 14, which also replaces the
    // connect speed.
    DoorSession.BaudRate = ReadNumber(lines.line(14));
    DoorSession.LockedBaud = DoorSession.BaudRate;
    if (DoorSession.BaudRate == 0)
        DoorSession.LocalMode = true;
}
