#pragma once
// The door in this process on the test machine: booted for a test of its
// parts, run as the program runs it, or run whole on a fresh installation
// written from a setup with COM1 plugged into a line the test plays as the
// caller.
#include <optional>

#include "machine/Clock.h"
#include "tests/support/CallerLine.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/TestMachine.h"

namespace testing_support {

// Boots the machine and resets every part of the door as the program does
// when it starts (serial drivers, port layer, an empty session, output and
// input state, the multitasker found).
void BootTestDoor(pc::CalendarDate date = TestDate, pc::TimeOfDay time = TestTime);

// The door's start-up and main flow run as a program (exit chain and all)
// on the installation prepared last; the exit code.
int RunDoorProgram();

class InProcessDoor {
public:
    // Boots the machine, writes the setup's files and makes the machine
    // ready to run the door on them with the caller's line on COM1.
    explicit InProcessDoor(const DoorSetup& setup = StandardSetup(), pc::CalendarDate date = TestDate,
                           pc::TimeOfDay time = TestTime);

    DoorInstallation& installation() { return install_; }
    CallerLine& caller() { return *caller_; }

    int run() { return RunDoorProgram(); }

private:
    DoorInstallation install_;
    std::optional<CallerLine> caller_;
};

} // namespace testing_support
