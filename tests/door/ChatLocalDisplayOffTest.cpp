// A sysop chat in a whole door run with the local display off (/V): the
// caller's bytes are the same as with the display on, word wrap included.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "door/DoorMainFlow.h"
#include "machine/Keyboard.h"
#include "runtime/DoorStartup.h"
#include "tests/support/CallerLine.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/TestMachine.h"

using testing_support::CallerLine;

namespace {

constexpr const char* Banner = " The SYSOP wants to chat with you.       [ESC] to exit.";
constexpr uint8_t F2 = 60;
// Far more than a whole session sends: a door that keeps writing past it
// is flooding its caller, who hangs up.
constexpr std::size_t FloodBytes = 256 * 1024;

std::string chatWipe()
{
    std::string wipe;
    for (int row = 19; row <= 24; ++row)
        wipe += "\x1b[" + std::to_string(row) + ";1f\x1b[K";
    return wipe;
}

// The caller's bytes of a whole run: the sysop opens a chat at the first
// prompt, the caller types typed and ESC, and answers every prompt after.
std::string chatSession(const std::vector<std::string>& arguments, const std::string& typed)
{
    testing_support::BootTestMachine({2026, 12, 22, 2}, {21, 30, 0, 0});
    testing_support::DoorInstallation install;
    kestriva::ConfigRecord config = testing_support::PlainConfig();
    config.LastRow = 4;
    install.writeConfig(config);
    install.writeControlFile("BBSTYPE DOORSYS\r\n");
    install.writeFile("DOOR.SYS", testing_support::RemoteCallerDoorSys);
    install.writeScreen("\x1b[2J\x1b[1;1HLAST CALLERS\x1a");
    install.writeCallers({{"One", "", "", 2400, 5}, {"Two", "", "", 2400, 5}, {"Three", "", "", 2400, 5}});
    install.prepareRun(arguments);
    CallerLine caller(1);
    caller.whileRunning([typed, chatting = false, answered = std::size_t{0}](CallerLine& line) mutable {
        const std::string& bytes = line.received();
        if (bytes.size() > FloodBytes) {
            line.hangUp();
            return;
        }
        std::size_t banner = bytes.find(Banner);
        if (banner == std::string::npos)
            return;
        if (!chatting) {
            line.type(typed + "\x1b");
            chatting = true;
        }
        std::size_t prompts = 0;
        for (std::size_t at = bytes.find("MORE", banner); at != std::string::npos; at = bytes.find("MORE", at + 1))
            ++prompts;
        if (prompts > answered) {
            line.type(" ");
            answered = prompts;
        }
    });
    pc::TypeExtendedWhenIdle(F2);
    int code = testing_support::RunAsProgram([] {
        DoorProgramInitialize();
        DoorMain();
    });
    EXPECT_EQ(code, 0);
    caller.hangUp();
    return caller.received();
}

std::string takeBacks(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += "\x08 \x08";
    return bytes;
}

// From the banner to the wipe of the chat rows.
std::string chatPart(const std::string& bytes)
{
    std::size_t banner = bytes.find(Banner);
    if (banner == std::string::npos)
        return "(no chat)";
    std::size_t wipe = bytes.find(chatWipe(), banner);
    if (wipe == std::string::npos)
        return "(chat never ended) " + bytes.substr(banner, 200);
    return bytes.substr(banner, wipe - banner);
}

TEST(ChatLocalDisplayOffTest, ALineLongerThanTheMarginWrapsAsWithTheDisplayOn)
{
    struct Case {
        const char* what;
        std::string typed;
        std::string wrap;   // what the caller sees where the line wraps
    } cases[] = {
        {"a word crossing the margin", std::string(70, 'w') + " wrapping", takeBacks(3) + "\r\nwra"},
        {"a wrap on the next line too", std::string(70, 'w') + " wrapping " + std::string(60, 'y') + " second",
         std::string(60, 'y') + " secon" + takeBacks(5) + "\r\n"},
        {"a line without a space", std::string(100, 'n'), std::string(74, 'n') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown = chatPart(chatSession({}, c.typed));
        std::string hidden = chatPart(chatSession({"/V"}, c.typed));
        EXPECT_NE(shown.find(c.wrap), std::string::npos) << ::testing::PrintToString(shown);
        EXPECT_EQ(hidden, shown);
    }
}

} // namespace
