#pragma once
// The real door listing LASTCALL.BBS to a remote caller, for the tests of
// kestriva-callers beside it: a setup of one page, and what the caller saw.
#include <optional>
#include <string>

#include "tests/support/PeerHarness.h"

namespace callers_test {

// One page of up to 21 callers, no date, prompt MORE, return text BYE.
peers::PeerSetup OnePageSetup(const std::string& controlFile);

// The caller's plain text of a whole run (RIP answered, a key at the
// prompt), and the door's exit code; none when it stopped before the prompt,
// and then the text says where.
struct DoorListing {
    std::string text;
    std::optional<int> exitCode;
};
DoorListing ListedByDoor(peers::DoorUnderTest& door);

} // namespace callers_test
