/*
 * Boots the test machine and runs the door's initialization and main flow within the test process.
 */
#include "tests/support/InProcessDoor.h"

#include "door/DoorMainFlow.h"
#include "runtime/DoorStartup.h"

namespace testing_support {

void BootTestDoor(pc::CalendarDate date, pc::TimeOfDay time)
{
    BootTestMachine(date, time);
    DoorProgramInitialize();
}

int RunDoorProgram()
{
    return RunAsProgram([] {
        DoorProgramInitialize();
        DoorMain();
    });
}

InProcessDoor::InProcessDoor(const DoorSetup& setup, pc::CalendarDate date, pc::TimeOfDay time)
{
    BootTestMachine(date, time);
    InstallSetup(setup, install_);
    install_.prepareRun();
    // The optional lets the line be made here, after the boot, not before the constructor's body.
    caller_.emplace(1);
}

} // namespace testing_support
