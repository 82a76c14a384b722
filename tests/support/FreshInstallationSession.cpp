/*
 * Runs kestriva-setup to create a folder, puts a DOOR32.SYS into it, then starts the door there
 * and answers it as a telnet caller. The steps build on each other: the folder must exist before
 * the drop file is written, and the program, directory and arguments must be set before start.
 */
#include "tests/support/FreshInstallationSession.h"

#include <gtest/gtest.h>

#include "tests/support/HostCommand.h"
#include "tests/support/PeerHarness.h"

namespace testing_support {

void ExpectACallerSessionInAFreshInstallation(const std::string& programDirectory)
{
    peers::PeerSetup setup = peers::StandardSetup();
    setup.comFromDropFile = true;
    peers::DoorUnderTest door(peers::Transport::InheritedTelnet, setup);
    const std::string folder = door.installation().root().string() + "/doors/last.callers";
    CommandRun init = RunCommand(ShellQuoted(programDirectory + "/kestriva-setup") + " --init " + ShellQuoted(folder));
    // ASSERT returns from this function when it fails, so no later step runs on a half-made
    // session; the door's destructor then kills a child that still runs.
    ASSERT_EQ(init.code, 0) << init.output;
    door.installation().writeFile("doors/last.callers/DOOR32.SYS",
                                  "2\r\n3\r\n38400\r\nOwl BBS\r\n1\r\nTawny Owl\r\nTawny\r\n10\r\n30\r\n1\r\n2\r\n");

    door.setProgram(programDirectory + "/kestriva");
    door.setWorkingDirectory(folder);
    door.setArguments({folder + "/"});
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.waitForCaller(peers::RipQuery)) << door.doorOutput();
    door.caller().type("RIPSCRIP015400");
    ASSERT_TRUE(door.waitForCallerText("press any key")) << peers::PlainText(door.caller().received())
                                                         << door.doorOutput();
    door.caller().type(" ");
    std::optional<int> code = door.waitExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << door.doorOutput();
    // waitExit has read the caller's end once more after the exit, so the closing text is in by
    // now.
    std::string seen = peers::PlainText(door.caller().received());
    for (const char* text : {"K E S T R I V A", "Location", "Ally", "Springfield", "Returning you to the BBS"})
        EXPECT_NE(seen.find(text), std::string::npos) << text << " not in " << seen;
}

} // namespace testing_support
