// Whole door runs over each driver (the internal UART, a FOSSIL, a
// DigiBoard) in which the caller stops the sysop's screen with Ctrl-C and
// types on at once: the display stops there, and the keys typed after the
// Ctrl-C are still there for the door (what the port throws away at the stop
// is output only).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dos/DosProcess.h"
#include "tests/support/InProcessDoor.h"

using testing_support::CallerLine;

namespace {

constexpr const char* EndOfArt = "END OF ART";

std::size_t occurrences(const std::string& text, const std::string& part, std::size_t from = 0)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part, from); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct Driver {
    const char* name;
    const char* keywords;
    std::vector<std::pair<std::string, std::string>> settings;
};

TEST(StopKeyTypeAheadTest, KeysTypedAfterTheStopKeyAreKeptOverEveryDriver)
{
    const Driver drivers[] = {
        {"internal UART", "", {}},
        {"FOSSIL", "FOSSIL\r\n", {}},
        {"DigiBoard", "DIGI\r\n", {{"KESTRIVA_DIGI", "present"}}},
    };
    for (const Driver& driver : drivers) {
        SCOPED_TRACE(driver.name);
        testing_support::DoorSetup setup = testing_support::RemoteCallerSetup();
        setup.controlFile += driver.keywords;
        // A screen long enough that the caller's Ctrl-C arrives while it is
        // being drawn.
        std::string art;
        for (int line = 0; line < 60; ++line)
            art += "\x1b[" + std::to_string(2 + line % 20) + ";1H" + std::string(70, '\xB1');
        setup.screen = "\x1b[2J\x1b[1;1HLAST CALLERS" + art + EndOfArt + "\x1a";
        std::optional<testing_support::InProcessDoor> door;
        door.emplace(setup, testing_support::TestDate, pc::TimeOfDay{21, 30, 0, 0});
        for (const auto& [name, value] : driver.settings)
            pc::SetTestEnvironment(name, value);

        // The caller stops the first screen and answers its page's prompt
        // with the same keystrokes; after that he answers each prompt that
        // a fresh screen brings. A prompt of the first page that has to be
        // drawn again and again (its key lost) makes him hang up.
        door->caller().whileRunning([stopped = false, answered = std::size_t{0}](CallerLine& line) mutable {
            const std::string& received = line.received();
            if (!stopped) {
                if (received.find("LAST CALLERS") != std::string::npos) {
                    line.type("\x03 ");
                    stopped = true;
                }
                return;
            }
            std::size_t secondScreen = received.find(EndOfArt);
            if (secondScreen == std::string::npos) {
                if (occurrences(received, "MORE") > 50)
                    line.hangUp();
                return;
            }
            std::size_t prompts = occurrences(received, "MORE", secondScreen);
            if (prompts > answered) {
                line.type(" ");
                answered = prompts;
            }
        });
        EXPECT_EQ(door->run(), 0);
        door->caller().hangUp();
        const std::string received = door->caller().received();

        std::size_t firstPrompt = received.find("MORE");
        ASSERT_NE(firstPrompt, std::string::npos);
        EXPECT_EQ(received.rfind(EndOfArt, firstPrompt), std::string::npos) << "the first screen was stopped";
        std::size_t secondScreen = received.find(EndOfArt);
        ASSERT_NE(secondScreen, std::string::npos) << "the key typed after the Ctrl-C was lost";
        // Drawn once and erased: the key typed ahead was waiting for it.
        EXPECT_EQ(occurrences(received.substr(0, secondScreen), "MORE"), 2u)
            << "the first page's prompt was answered by the key typed ahead";
        EXPECT_NE(received.find("BYE", secondScreen), std::string::npos);
        door.reset();
    }
}

} // namespace
