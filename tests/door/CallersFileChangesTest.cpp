// Whole door runs whose last-callers file is rewritten by the BBS of another
// node while the list is shown: cut down, it ends the list as its end would;
// grown, it is read as far as it was long when the door opened it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "door/DoorMainFlow.h"
#include "door/LastCallersFile.h"
#include "machine/Keyboard.h"
#include "machine/DefinedPoints.h"
#include "runtime/DoorStartup.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/TestMachine.h"

using testing_support::CallerEntry;
using testing_support::ScreenRow;
using testing_support::ScreenShows;

namespace {

std::string cells(int column, int row, std::size_t length)
{
    return ScreenRow(row).substr(static_cast<std::size_t>(column - 1), length);
}

std::string records(const std::vector<CallerEntry>& callers)
{
    std::string bytes;
    for (const CallerEntry& caller : callers) {
        std::vector<uint8_t> record = testing_support::EncodeLastCall(caller);
        bytes.append(record.begin(), record.end());
    }
    return bytes;
}

CallerEntry named(const char* name) { return {name, "", "", 2400, 5}; }

class CallersFileChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        kestriva::ConfigRecord config = testing_support::PlainConfig();
        config.FirstRow = 3;
        config.LastRow = 4;
        install.writeConfig(config);
        install.writeControlFile("BBSTYPE LOCAL\r\nSTATUS OFF\r\n");
        install.writeScreen("\x1b[2J\x1b[1;1HLAST CALLERS\x1a");
        install.writeCallers({named("One"), named("Two"), named("Three"), named("Four"), named("Five"),
                              named("Six")});
        install.prepareRun();
    }

    // Runs the door as a local logon; at the first full page the file is
    // given the new bytes. Keys for the prompts are typed as they come.
    int runWhileTheFileBecomes(const std::string& bytes)
    {
        std::filesystem::path file = install.root() / "RA" / "LASTCALL.BBS";
        int poll = pc::AddServicePoll([file, bytes, done = false]() mutable {
            if (done || !ScreenShows("MORE"))
                return;
            // As the BBS does it: cut to nothing, then write the new file.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
            done = true;
        });
        pc::TypeWhenIdle("\rabcd");
        int code = testing_support::RunAsProgram([] {
            DoorProgramInitialize();
            DoorMain();
        });
        pc::RemoveServicePoll(poll);
        return code;
    }

    testing_support::DoorInstallation install;
};

TEST_F(CallersFileChangesTest, AFileCutDownEndsTheListWhereItNowEnds)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* row3;   // the last page's rows
        const char* row4;
    } cases[] = {
        {"cut to nothing", "", "     ", "     "},
        {"the next record cut in half", records({named("One"), named("Two")}) + std::string(59, 'x'), "     ",
         "     "},
        {"two more records, the last on the page's last row", records({named("One"), named("Two"), named("Three"),
                                                                        named("Four")}),
         "Three", "Four "},
        {"one more record", records({named("One"), named("Two"), named("Three")}), "Three", "     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::BootTestMachine();
        install.writeCallers({named("One"), named("Two"), named("Three"), named("Four"), named("Five"),
                              named("Six")});
        install.prepareRun();
        EXPECT_EQ(runWhileTheFileBecomes(c.bytes), 0);
        EXPECT_EQ(cells(1, 3, 5), c.row3);
        EXPECT_EQ(cells(1, 4, 5), c.row4);
        // The closing prompt was reached: the return text is drawn.
        EXPECT_EQ(cells(41, 23, 3), "BYE") << "no closing prompt";
    }
}

TEST_F(CallersFileChangesTest, AFileThatGrowsIsReadAsFarAsItWasLongAtOpen)
{
    std::string grown = records({named("One"), named("Two"), named("Three"), named("Four"), named("Five"),
                                 named("Six"), named("Seven"), named("Eight")});
    EXPECT_EQ(runWhileTheFileBecomes(grown), 0);
    EXPECT_EQ(cells(1, 3, 4), "Five");
    EXPECT_EQ(cells(1, 4, 3), "Six");
    EXPECT_FALSE(ScreenShows("Seven"));
}

} // namespace
