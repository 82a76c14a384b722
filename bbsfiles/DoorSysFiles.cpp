/*
 * Maps the lines of four drop file formats onto the common DropFileFacts, one function per format.
 * Each function fills only what its format supplies and leaves the other facts at their defaults.
 * The local flag is derived from the port and, in two formats, the speeds, so those must be read
 * before it is set. Graphics flags become levels, with 1 as the fallback for text that isn't
 * recognised.
 */
#include "bbsfiles/DoorSysFiles.h"

#include <algorithm>
#include <string>

#include "bbsfiles/Cp437Text.h"

namespace bbsfiles {
namespace {

// Keeps the name together with the number of the line it came from, so the two can't disagree.
void takeName(DropFileFacts& facts, const TextLines& lines, int line)
{
    facts.userName = lines.line(line);
    facts.nameLine = line;
}

} // namespace

uint8_t DoorSysComPort(std::string_view line)
{
    // The min keeps substr within range on a line shorter than three characters, which then leaves
    // an empty rest.
    std::string rest(line.substr(std::min<std::size_t>(3, line.size())));
    // For "COM1:" the rest is "1:", and dropping its second character leaves "1".
    if (rest.size() >= 2)
        rest.erase(1, 1);
    return PortNumber(ReadNumber(rest));
}

DropFileFacts DoorSysFacts(const TextLines& lines)
{
    DropFileFacts facts;
    facts.comPort = DoorSysComPort(lines.line(DoorSysLine::Port));
    facts.local = facts.comPort == 0;
    facts.node = lines.number(DoorSysLine::Node);
    facts.baudRate = lines.number(DoorSysLine::Speed);
    takeName(facts, lines, DoorSysLine::UserName);
    facts.city = lines.line(DoorSysLine::City);
    facts.timesCalled = lines.number(DoorSysLine::TimesCalled);
    facts.minutesLeft = lines.number(DoorSysLine::Minutes);
    std::string graphics = lines.line(DoorSysLine::Graphics);
    // Compared exactly, so "gr" in small letters gives level 1.
    facts.graphicsLevel = graphics == "GR" ? 3 : graphics == "RIP" ? 5 : 1;
    facts.handle = lines.line(DoorSysLine::Alias);
    return facts;
}

DropFileFacts SfDoorsFacts(const TextLines& lines)
{
    DropFileFacts facts;
    takeName(facts, lines, SfDoorsLine::UserName);
    facts.baudRate = lines.number(SfDoorsLine::Speed);
    facts.comPort = PortNumber(lines.number(SfDoorsLine::Port));
    facts.local = facts.comPort == 0;
    facts.minutesLeft = lines.number(SfDoorsLine::Minutes);
    // Unlike the flags of the other formats here, this one is accepted in any case: "True" also
    // gives level 3.
    facts.graphicsLevel = UpperCaseText(lines.line(SfDoorsLine::Ansi)) == "TRUE" ? 3 : 1;
    return facts;
}

DropFileFacts JumperFacts(const TextLines& lines)
{
    DropFileFacts facts;
    facts.firstName = lines.line(JumperLine::FirstName);
    facts.lastName = lines.line(JumperLine::LastName);
    // This format splits the name over two lines. The parts are kept beside the joined name, and
    // nameLine points at the first of them.
    facts.userName = JoinedName(facts.firstName, facts.lastName);
    facts.nameLine = JumperLine::FirstName;
    facts.minutesLeft = lines.number(JumperLine::Minutes);
    facts.comPort = PortNumber(lines.number(JumperLine::Port));
    facts.baudRate = lines.number(JumperLine::Speed);
    facts.local = facts.comPort == 0 || facts.baudRate == 0;

    std::string graphicsFlag = lines.line(JumperLine::Graphics);
    std::string colourFlag = lines.line(JumperLine::Colour);
    // Colour decides first: "TRUE" there gives 3 whatever the graphics flag says. Level 2 needs
    // graphics "TRUE" and colour exactly "FALSE"; with a blank colour line the level stays 1.
    facts.graphicsLevel = 1;
    if (graphicsFlag == "TRUE" && colourFlag == "FALSE")
        facts.graphicsLevel = 2;
    if (colourFlag == "TRUE")
        facts.graphicsLevel = 3;
    return facts;
}

DropFileFacts TribbsFacts(const TextLines& lines)
{
    DropFileFacts facts;
    takeName(facts, lines, TribbsLine::UserName);
    facts.graphicsLevel = lines.line(TribbsLine::Ansi) == "Y" ? 3 : 1;
    facts.minutesLeft = lines.number(TribbsLine::Minutes);
    facts.node = lines.number(TribbsLine::Node);
    facts.comPort = PortNumber(lines.number(TribbsLine::Port));
    facts.baudRate = lines.number(TribbsLine::Speed);
    facts.lockedBaud = lines.number(TribbsLine::LockedSpeed);
    // Any one of the three being 0 is enough: port 1 at speed 2400 with a locked speed of 0 is
    // still local.
    facts.local = facts.comPort == 0 || facts.baudRate == 0 || facts.lockedBaud == 0;
    return facts;
}

} // namespace bbsfiles
