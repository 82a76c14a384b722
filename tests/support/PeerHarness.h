#pragma once
// Everything a test of the real door against a caller uses, under the peer
// tests' names: the door run, the connection ends, the caller's stream, the
// pty and the installation it starts from.
#include "tests/support/CallerStream.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/DoorUnderTest.h"
#include "tests/support/PeerEnd.h"
#include "tests/support/TestPty.h"

namespace peers {

using PeerSetup = testing_support::DoorSetup;
using testing_support::InstallSetup;
using testing_support::SameTerminalModes;
using testing_support::StandardSetup;
using testing_support::TestPty;
constexpr const char* StandardDoorSys = testing_support::RemoteCallerDoorSys;

} // namespace peers
