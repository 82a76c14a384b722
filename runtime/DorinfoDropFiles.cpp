/*
 * Fills DoorSession from the DORINFO, INFO.BBS and CHAIN.TXT text files, with small parsing
 * helpers for the fields whose layout ReadNumber would reject. Each reader opens its file or ends
 * the program, then takes lines in ascending order, since DropFileLines cannot go back. The three
 * formats decide on a local session differently: DORINFO from the port and the speed, the other
 * two from a line of their own.
 */
#include "runtime/DorinfoDropFiles.h"

#include <string_view>

#include "local/TextHelpers.h"
#include "dos/Console.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

// DORINFO number lines: one leading space and all trailing spaces are cut
// before the number is read.
int32_t dorinfoNumber(std::string_view line)
{
    if (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    // ReadNumber allows leading spaces but nothing after the digits, so "60 " would read as 0
    // without this cut.
    while (!line.empty() && line.back() == ' ')
        line.remove_suffix(1);
    return ReadNumber(line);
}

// The digits a line begins with, after one leading space: "57600" of a
// bare speed line, as some BBSes write it without " BAUD,N,8,1".
std::string leadingDigits(std::string_view line)
{
    if (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    std::size_t end = 0;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9')
        ++end;
    return std::string(line.substr(0, end));
}

// The speed text of "2400 BAUD,N,8,1": what comes before "BAUD" except its
// last character, without one leading space. A line without "BAUD" gives
// the number it begins with ("57600"); one that begins with none, such as
// "LOCAL", gives nothing.
std::string dorinfoSpeedText(std::string_view line)
{
    // Upper case lets "Baud" or "baud" match the search below.
    std::string upper = UpperCaseText(line);
    std::size_t baud = upper.find("BAUD");
    if (baud == std::string::npos)
        return leadingDigits(upper);
    // The speed needs at least one character besides the dropped one. This also keeps baud - 1
    // from wrapping round when the line starts with "BAUD".
    if (baud < 2)
        return {};
    // In "2400 BAUD,N,8,1" the word is found at 5, so four characters, "2400", are kept and the
    // space is dropped.
    std::string speed = upper.substr(0, baud - 1);
    if (!speed.empty() && speed.front() == ' ')
        speed.erase(0, 1);
    return speed;
}

// Can turn LocalMode on but never off, so a session already made local by its port stays local
// whatever the speed.
void takeDorinfoSpeed(std::string_view line)
{
    DropFileSpeed speed = DorinfoSpeed(line);
    DoorSession.BaudRate = speed.baudRate;
    if (speed.local)
        DoorSession.LocalMode = true;
}

// CHAIN.TXT gives the time as seconds with a fraction ("3541.25"): the
// digits before the point, as an unsigned 16-bit count, in whole minutes.
int16_t chainMinutesLeft(std::string_view line)
{
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    // Without a point, find returns npos and the whole line is kept. "3541.25" becomes 3541
    // seconds, and the division below gives 59 minutes, the remainder being dropped.
    line = line.substr(0, line.find('.'));
    uint16_t seconds = static_cast<uint16_t>(ReadNumber(line));
    return static_cast<int16_t>(seconds / 60);
}

} // namespace

uint8_t DorinfoComPort(std::string_view line)
{
    // Also keeps substr from throwing on a line of fewer than three characters.
    if (line.size() < 4)
        return 0;
    return static_cast<uint8_t>(ReadNumber(line.substr(3, 1)));
}

DropFileSpeed DorinfoSpeed(std::string_view line)
{
    std::string text = dorinfoSpeedText(line);
    DropFileSpeed speed;
    speed.baudRate = ReadNumber(text);
    // "LOCAL BAUD" leaves "LOCAL" and "LOCALBAUD" leaves "LOCA", as one character before the word
    // is always dropped. A bare "LOCAL" leaves no text and is caught by the speed of 0.
    speed.local = text == "LOCA" || text == "LOCAL" || speed.baudRate == 0;
    return speed;
}

bool InfoBbsLocal(std::string_view line) { return UpperCaseText(line) == "TRUE"; }

bool ChainTxtLocal(std::string_view line) { return line == "0"; }

std::string DorinfoNodeText(uint8_t node)
{
    // The seven letters of DORINFO leave one character in an eight-character DOS name. Node 12
    // gives 'A' + 2, "C"; node 36 is past Z and is written "36".
    if (node >= 10 && node <= 35)
        return std::string(1, static_cast<char>('A' + node - 10));
    return std::to_string(node);
}

std::string DorinfoFileName(uint8_t node) { return "DORINFO" + DorinfoNodeText(node) + ".DEF"; }

void ReadDorinfo(DorinfoVariant variant)
{
    // The flag is only set here, never cleared, so the Rbbs variant works with whatever value it
    // already had.
    if (variant != DorinfoVariant::Rbbs)
        DoorSession.ColorCodeOne = true;
    uint8_t node = variant == DorinfoVariant::NodeOne ? 1 : DoorSession.NodeNumber;

    DropFileLines lines;
    lines.openOrFail(DorinfoFileName(node), "Can't open " + DorinfoFileName(node));
    // Cleared before the port and speed lines are taken, because those two steps only ever set it.
    DoorSession.LocalMode = false;

    DoorSession.ComPort = DorinfoComPort(lines.line(DorinfoLine::Port));
    if (DoorSession.ComPort == 0)
        DoorSession.LocalMode = true;
    takeDorinfoSpeed(lines.line(DorinfoLine::Speed));
    StoreSessionText(DoorSession.UserFirstName, lines.line(DorinfoLine::FirstName));
    StoreSessionText(DoorSession.UserLastName, lines.line(DorinfoLine::LastName));

    uint8_t graphicsCode = static_cast<uint8_t>(dorinfoNumber(lines.line(DorinfoLine::Graphics)));
    // With ColorCodeOne set, code 1 gives level 3; with it clear, code 1 gives level 2.
    DoorSession.GraphicsLevel = static_cast<uint8_t>(graphicsCode + 1 + (DoorSession.ColorCodeOne ? 1 : 0));
    DoorSession.MinutesLeft = static_cast<int16_t>(dorinfoNumber(lines.line(DorinfoLine::Minutes)));

    StoreSessionText(DoorSession.UserFirstName, UpperCaseText(DoorSession.UserFirstName));
    StoreSessionText(DoorSession.UserLastName, UpperCaseText(DoorSession.UserLastName));
}

void ReadInfoBbs()
{
    pc::console::WriteLn("Opening file \"info.bbs\"");
    DropFileLines lines;
    lines.openOrFail(InfoBbsFileName, "Error in opening \"info.bbs\"");

    // The cut comes before the split, so characters past the name length cannot end up in the last
    // name. Zero bytes count as separators and are dropped like spaces.
    StoreSplitName(lines.line(InfoBbsLine::UserName).substr(0, InfoBbsNameLength), DoorSession.UserFirstName,
                   DoorSession.UserLastName, true);
    DoorSession.BaudRate = ReadNumber(lines.line(InfoBbsLine::Speed));
    DoorSession.ComPort = static_cast<uint8_t>(ReadNumber(lines.line(InfoBbsLine::Port)));
    // This line alone decides; a port or speed of 0 does not make the session local here.
    DoorSession.LocalMode = InfoBbsLocal(lines.line(InfoBbsLine::Local));
    DoorSession.MinutesLeft = static_cast<int16_t>(ReadNumber(lines.line(InfoBbsLine::Minutes)));
    // Unlike the local flag, this comparison is case-sensitive: "True" gives level 1.
    DoorSession.GraphicsLevel = lines.line(InfoBbsLine::Ansi) == "TRUE" ? 3 : 1;
    lines.line(InfoBbsLine::Last);
}

void ReadChainTxt()
{
    pc::console::WriteLn("Opening file \"Chain.txt\"");
    DropFileLines lines;
    lines.openOrFail(ChainTxtFileName, "Error in opening \"Chain.txt\"");

    StoreSplitName(lines.line(ChainTxtLine::UserName), DoorSession.UserFirstName, DoorSession.UserLastName);
    // Only an exact "0" gives level 1, so an empty or missing line gives 3.
    DoorSession.GraphicsLevel = lines.line(ChainTxtLine::Ansi) == "0" ? 1 : 3;
    DoorSession.LocalMode = ChainTxtLocal(lines.line(ChainTxtLine::Remote));
    DoorSession.MinutesLeft = chainMinutesLeft(lines.line(ChainTxtLine::Seconds));
    DoorSession.BaudRate = ReadNumber(lines.line(ChainTxtLine::Speed));
    DoorSession.ComPort = static_cast<uint8_t>(ReadNumber(lines.line(ChainTxtLine::Port)));
    // LoadDropFile later upper-cases the caller's names but leaves the sysop's as stored here.
    StoreSplitName(lines.line(ChainTxtLine::SysopName), DoorSession.SysopFirstName, DoorSession.SysopLastName);
}
