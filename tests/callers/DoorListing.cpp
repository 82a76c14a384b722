/*
 * Builds a one-page door setup, then plays its remote caller in strict order: RIP query, prompt,
 * exit.
 */
#include "tests/callers/DoorListing.h"

namespace callers_test {

peers::PeerSetup OnePageSetup(const std::string& controlFile)
{
    peers::PeerSetup setup = testing_support::RemoteCallerSetup();
    // Rows 2 to 22 inclusive hold the page's 21 callers.
    setup.config.FirstRow = 2;
    setup.config.LastRow = 22;
    setup.controlFile = controlFile;
    return setup;
}

// The door must already be started; a failed wait returns early, without waiting for its exit.
DoorListing ListedByDoor(peers::DoorUnderTest& door)
{
    using namespace peers;
    PeerEnd& caller = door.caller();
    if (!door.waitForCaller(RipQuery))
        return {"no RIP query: " + PlainText(caller.received()), std::nullopt};
    caller.type("RIPSCRIP015400");
    if (!door.waitForCaller(Prompt))
        return {"no prompt: " + PlainText(caller.received()), std::nullopt};
    caller.type("q");
    std::optional<int> code = door.waitExit();
    return {PlainText(caller.received()), code};
}

} // namespace callers_test
