#pragma once
// The start of a door session and its one way out: DoorStart reads the
// command line, the control file and the drop file, opens the line to the
// caller and links DoorExitHandler into the exit chain, which closes the
// line and puts the local screen back at every end of the program.
#include <cstdint>
#include <string>
#include <string_view>

extern uint16_t SavedVideoMode;
extern bool PortOpened;
extern std::string DriverInfo;

void DoorStart(std::string_view controlFile);
void DoorExitHandler();

// Program start, before the door's own code: driver and port layer defaults
// and the multitasker check.
void DoorProgramInitialize();
