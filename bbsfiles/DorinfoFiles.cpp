#include "bbsfiles/DorinfoFiles.h"

#include <limits>
#include <string>

#include "bbsfiles/Cp437Text.h"

namespace bbsfiles {
namespace {

// DORINFO number lines: one leading space and all trailing spaces are cut
// before the number is read.
int32_t dorinfoNumber(std::string_view line)
{
    if (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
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
    std::string upper = UpperCaseText(line);
    std::size_t baud = upper.find("BAUD");
    if (baud == std::string::npos)
        return leadingDigits(upper);
    if (baud < 2)
        return {};
    std::string speed = upper.substr(0, baud - 1);
    if (!speed.empty() && speed.front() == ' ')
        speed.erase(0, 1);
    return speed;
}

constexpr int32_t SecondsPerMinute = 60;

// CHAIN.TXT gives the time as seconds with a fraction ("3541.25"): the
// digits before the point, in whole minutes; no time below 0.
int32_t chainMinutesLeft(std::string_view line)
{
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    line = line.substr(0, line.find('.'));
    int32_t seconds = ReadNumber(line);
    return seconds < 0 ? 0 : seconds / SecondsPerMinute;
}

// DORINFO line 10: the code as one byte, then counted up to a level.
uint8_t dorinfoGraphicsLevel(int32_t code, bool codesFromOne)
{
    auto byte = static_cast<uint8_t>(static_cast<uint32_t>(code) & std::numeric_limits<uint8_t>::max());
    return static_cast<uint8_t>((byte + 1 + (codesFromOne ? 1 : 0)) & std::numeric_limits<uint8_t>::max());
}

} // namespace

uint8_t DorinfoComPort(std::string_view line)
{
    if (line.size() < 4)
        return 0;
    return PortNumber(ReadNumber(line.substr(3, 1)));
}

DropFileSpeed DorinfoSpeed(std::string_view line)
{
    std::string text = dorinfoSpeedText(line);
    DropFileSpeed speed;
    speed.baudRate = ReadNumber(text);
    speed.local = text == "LOCA" || text == "LOCAL" || speed.baudRate == 0;
    return speed;
}

bool InfoBbsLocal(std::string_view line) { return UpperCaseText(line) == "TRUE"; }

bool ChainTxtLocal(std::string_view line) { return line == "0"; }

DropFileFacts DorinfoFacts(const TextLines& lines, bool codesFromOne)
{
    DropFileFacts facts;
    facts.comPort = DorinfoComPort(lines.line(DorinfoLine::Port));
    DropFileSpeed speed = DorinfoSpeed(lines.line(DorinfoLine::Speed));
    facts.baudRate = speed.baudRate;
    facts.local = facts.comPort == 0 || speed.local;
    facts.firstName = lines.line(DorinfoLine::FirstName);
    facts.lastName = lines.line(DorinfoLine::LastName);
    facts.userName = JoinedName(facts.firstName, facts.lastName);
    facts.nameLine = DorinfoLine::FirstName;
    facts.city = lines.line(DorinfoLine::City);
    facts.graphicsLevel = dorinfoGraphicsLevel(dorinfoNumber(lines.line(DorinfoLine::Graphics)), codesFromOne);
    facts.minutesLeft = dorinfoNumber(lines.line(DorinfoLine::Minutes));
    return facts;
}

DropFileFacts InfoBbsFacts(const TextLines& lines)
{
    DropFileFacts facts;
    facts.userName = lines.line(InfoBbsLine::UserName).substr(0, InfoBbsNameLength);
    facts.nameLine = InfoBbsLine::UserName;
    facts.baudRate = lines.number(InfoBbsLine::Speed);
    facts.comPort = PortNumber(lines.number(InfoBbsLine::Port));
    facts.local = InfoBbsLocal(lines.line(InfoBbsLine::Local));
    facts.minutesLeft = lines.number(InfoBbsLine::Minutes);
    facts.graphicsLevel = lines.line(InfoBbsLine::Ansi) == "TRUE" ? 3 : 1;
    return facts;
}

DropFileFacts ChainTxtFacts(const TextLines& lines)
{
    DropFileFacts facts;
    facts.handle = lines.line(ChainTxtLine::Alias);
    facts.userName = lines.line(ChainTxtLine::RealName);
    facts.nameLine = ChainTxtLine::RealName;
    if (Trimmed(facts.userName).empty()) {
        facts.userName = facts.handle;
        facts.nameLine = ChainTxtLine::Alias;
    }
    facts.graphicsLevel = lines.line(ChainTxtLine::Ansi) == "0" ? 1 : 3;
    facts.local = ChainTxtLocal(lines.line(ChainTxtLine::Remote));
    facts.minutesLeft = chainMinutesLeft(lines.line(ChainTxtLine::Seconds));
    facts.baudRate = lines.number(ChainTxtLine::Speed);
    facts.comPort = PortNumber(lines.number(ChainTxtLine::Port));
    facts.sysopName = lines.line(ChainTxtLine::SysopName);
    return facts;
}

} // namespace bbsfiles
