#pragma once
// The DOOR.SYS, SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS drop files, read from
// their lines.
#include <cstdint>
#include <string_view>

#include "bbsfiles/DropFileFacts.h"
#include "bbsfiles/DropFileRules.h"

namespace bbsfiles {

// The lines each family writes the call on, counted from 1.
namespace DoorSysLine {
constexpr int Port = 1, Node = 4, Speed = 5, UserName = 10, City = 11, TimesCalled = 16, Minutes = 19,
              Graphics = 20, Alias = 36;
}
namespace SfDoorsLine {
constexpr int UserName = 2, Speed = 5, Port = 6, Minutes = 7, Ansi = 10;
}
namespace JumperLine {
constexpr int FirstName = 5, LastName = 6, Minutes = 8, Port = 9, Speed = 10, Graphics = 15, Colour = 16;
}
namespace TribbsLine {
constexpr int UserName = 2, Ansi = 6, Minutes = 7, Node = 11, Port = 12, Speed = 13, LockedSpeed = 14;
}

// The port of DOOR.SYS line 1: "COM1:" gives 1. The first three characters
// and then the second of what is left are dropped, and the rest is read as a
// number, so "COM10:" reads as 0.
uint8_t DoorSysComPort(std::string_view line);

// DOOR.SYS: the port alone decides a local session ("COM0:"); "GR" on line
// 20 is colour, "RIP" RIP.
DropFileFacts DoorSysFacts(const TextLines& lines);
// SFDOORS.DAT: the port alone decides a local session.
DropFileFacts SfDoorsFacts(const TextLines& lines);
// JUMPER.DAT: no port or a speed of 0 is a local session.
DropFileFacts JumperFacts(const TextLines& lines);
// TRIBBS.SYS: no port, a speed of 0 or a locked speed of 0 is a local
// session; the port runs at the locked speed.
DropFileFacts TribbsFacts(const TextLines& lines);

} // namespace bbsfiles
