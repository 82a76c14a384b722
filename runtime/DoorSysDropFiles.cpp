/*
 * Fills DoorSession from one of four line-based text drop files. Each reader opens its file
 * through DropFileLines, which ends the program when that fails, then takes lines by number and
 * stores them converted. DropFileLines only moves forward, so a reader must ask for its lines in
 * ascending order; a number already passed would come back empty. A line missing from a short file
 * is empty too and converts to 0, and a port of 0 makes the session local.
 */
#include "runtime/DoorSysDropFiles.h"

#include <algorithm>
#include <string>

#include "local/TextHelpers.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

// Only the low eight bits are kept, so 256 becomes 0, the same as text that is no number.
uint8_t portNumber(const std::string& line) { return static_cast<uint8_t>(ReadNumber(line)); }
int16_t minutesNumber(const std::string& line) { return static_cast<int16_t>(ReadNumber(line)); }

} // namespace

uint8_t DoorSysComPort(std::string_view line)
{
    // The start is held within the line because substr throws when it lies past the end. A line of
    // three characters or fewer leaves nothing and gives port 0.
    std::string rest(line.substr(std::min<std::size_t>(3, line.size())));
    // "COM1:" has become "1:" here. ReadNumber accepts nothing after the digits, so the colon has
    // to go first.
    if (rest.size() >= 2)
        rest.erase(1, 1);
    return static_cast<uint8_t>(ReadNumber(rest));
}

void ReadDoorSys()
{
    DropFileLines lines;
    lines.openWithNotice(DoorSysFileName, "Opening \"DOOR.SYS\".", "Cannot load DOOR.SYS");

    DoorSession.ComPort = DoorSysComPort(lines.line(DoorSysLine::Port));
    DoorSession.LocalMode = DoorSession.ComPort == 0;
    DoorSession.BaudRate = ReadNumber(lines.line(DoorSysLine::Speed));
    StoreSplitName(UpperCaseText(lines.line(DoorSysLine::UserName)), DoorSession.UserFirstName,
                   DoorSession.UserLastName);
    DoorSession.MinutesLeft = minutesNumber(lines.line(DoorSysLine::Minutes));
    std::string graphics = lines.line(DoorSysLine::Graphics);
    // The match is exact: "GR" gives 3, "RIP" gives 5, and everything else, "gr" or a missing line
    // included, gives 1.
    DoorSession.GraphicsLevel = graphics == "GR" ? 3 : graphics == "RIP" ? 5 : 1;
}

void ReadSfDoorsDat()
{
    DropFileLines lines;
    lines.openWithNotice(SfDoorsFileName, "Opening \"SFDOORS.DAT\".", "Cannot load SFDOORS.DAT");

    StoreSplitName(UpperCaseText(lines.line(SfDoorsLine::UserName)), DoorSession.UserFirstName,
                   DoorSession.UserLastName);
    DoorSession.BaudRate = ReadNumber(lines.line(SfDoorsLine::Speed));
    // The port alone decides whether the session is local; the speed line
    // only gives the speed.
    DoorSession.ComPort = portNumber(lines.line(SfDoorsLine::Port));
    DoorSession.LocalMode = DoorSession.ComPort == 0;
    DoorSession.MinutesLeft = minutesNumber(lines.line(SfDoorsLine::Minutes));
    DoorSession.GraphicsLevel = UpperCaseText(lines.line(SfDoorsLine::Ansi)) == "TRUE" ? 3 : 1;
    lines.line(11);
}

void ReadJumperDat()
{
    DoorSession.LocalMode = false;
    DropFileLines lines;
    lines.openWithNotice(JumperFileName, "Opening JUMPER.DAT", "Cannot open JUMPER.DAT");

    StoreSessionText(DoorSession.UserFirstName, lines.line(JumperLine::FirstName));
    StoreSessionText(DoorSession.UserLastName, lines.line(JumperLine::LastName));
    DoorSession.MinutesLeft = minutesNumber(lines.line(JumperLine::Minutes));
    DoorSession.ComPort = portNumber(lines.line(JumperLine::Port));
    // LocalMode was cleared at the top and is only raised from here on, so a port of 0 or a speed
    // of 0 is enough by itself.
    if (DoorSession.ComPort == 0)
        DoorSession.LocalMode = true;
    DoorSession.BaudRate = ReadNumber(lines.line(JumperLine::Speed));
    if (DoorSession.BaudRate == 0)
        DoorSession.LocalMode = true;

    std::string graphicsFlag = lines.line(JumperLine::Graphics);
    std::string colourFlag = lines.line(JumperLine::Colour);
    DoorSession.GraphicsLevel = 1;
    // Level 2 needs both words spelled out: "TRUE" with a colour line of "FALSE". With an empty
    // colour line the level stays 1, and a colour line of "TRUE" gives 3 whatever the graphics
    // line says.
    if (graphicsFlag == "TRUE" && colourFlag == "FALSE")
        DoorSession.GraphicsLevel = 2;
    if (colourFlag == "TRUE")
        DoorSession.GraphicsLevel = 3;
}

void ReadTribbsSys()
{
    DoorSession.LocalMode = false;
    DropFileLines lines;
    lines.openWithNotice(TribbsFileName, "Opening TRIBBS.SYS", "Cannot open TRIBBS.SYS");

    StoreSplitName(UpperCaseText(lines.line(TribbsLine::UserName)), DoorSession.UserFirstName,
                   DoorSession.UserLastName);
    DoorSession.GraphicsLevel = lines.line(TribbsLine::Ansi) == "Y" ? 3 : 1;
    DoorSession.MinutesLeft = minutesNumber(lines.line(TribbsLine::Minutes));
    DoorSession.NodeNumber = static_cast<uint8_t>(ReadNumber(lines.line(TribbsLine::Node)));
    DoorSession.ComPort = portNumber(lines.line(TribbsLine::Port));
    if (DoorSession.ComPort == 0)
        DoorSession.LocalMode = true;
    DoorSession.BaudRate = ReadNumber(lines.line(TribbsLine::Speed));
    // The connect speed has to be tested before the locked speed overwrites it. With 2400 and
    // 38400 the session ends up at 38400; with 0 and 38400 it has the same speed but is local.
    if (DoorSession.BaudRate == 0)
        DoorSession.LocalMode = true;
    // The port runs at the locked speed of line 14, which also replaces the
    // connect speed.
    DoorSession.BaudRate = ReadNumber(lines.line(TribbsLine::LockedSpeed));
    DoorSession.LockedBaud = DoorSession.BaudRate;
    if (DoorSession.BaudRate == 0)
        DoorSession.LocalMode = true;
}
