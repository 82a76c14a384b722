// The sample installation as make-demo-installation writes it looks like a
// real board: every caller plausible and listed, each text within its
// column of the sample screen, and the screen's frame of one line style.
// Odd records belong to the tests' own fixtures, not to the sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/ConfigFile.h"
#include "door/LastCallersFile.h"
#include "tests/support/HostCommand.h"
#include "tests/support/HostFiles.h"
#include "tests/support/ScratchDirectory.h"

namespace {

struct SampleBoard {
    SampleBoard()
    {
        testing_support::CommandOutput("'" + std::string(KESTRIVA_BUILD_DIR) + "/tools/make-demo-installation' '" +
                                       drive.path() + "'");
        std::string image = testing_support::ReadHostFile(drive.file("KESTRIVA/KESTRIVA.DAT"));
        kestriva::ConfigImage bytes{};
        if (image.size() == bytes.size())
            std::copy(image.begin(), image.end(), bytes.begin());
        config = kestriva::DecodeConfigRecord(bytes);
        callers = testing_support::ReadHostFile(drive.file("RA/LASTCALL.BBS"));
        screen = testing_support::ReadHostFile(drive.file("KESTRIVA/LASTCALL.ANS"));
    }

    testing_support::ScratchDirectory drive{"sample-board", "/tmp"};
    kestriva::ConfigRecord config;
    std::string callers;
    std::string screen;
};

TEST(SampleBoardTest, EveryCallerIsPlausibleListedAndFitsItsColumns)
{
    SampleBoard board;
    ASSERT_FALSE(board.callers.empty()) << "make-demo-installation wrote no LASTCALL.BBS";
    ASSERT_EQ(board.callers.size() % LastCallRecordSize, 0u);
    const kestriva::ConfigRecord& c = board.config;
    ASSERT_EQ(c.NameKind.value(), "HANDLE");
    // A text must end at least one column before the next column begins.
    const std::size_t handleRoom = c.LocationColumn - c.NameColumn - 1;
    const std::size_t cityRoom = c.SpeedColumn - c.LocationColumn - 1;
    const std::size_t timesRoom = 80 - c.TimesColumn;   // the frame stands in column 80

    std::size_t count = board.callers.size() / LastCallRecordSize;
    for (std::size_t i = 0; i < count; ++i) {
        LastCallRecord r =
            DecodeLastCallRecord(reinterpret_cast<const uint8_t*>(board.callers.data()) + i * LastCallRecordSize);
        SCOPED_TRACE("record " + std::to_string(i + 1) + ", " + r.UserName);
        EXPECT_FALSE(r.Handle.empty());
        EXPECT_LE(r.Handle.size(), handleRoom) << r.Handle;
        EXPECT_FALSE(r.City.empty());
        EXPECT_LE(r.City.size(), cityRoom) << r.City;
        EXPECT_GE(r.TimesCalled, 1);
        EXPECT_LE(std::to_string(r.TimesCalled).size(), timesRoom);
        EXPECT_EQ(r.Attribute, 0) << "every sample caller is listed";
        EXPECT_EQ(r.LogonTime.size(), 5u);
        EXPECT_EQ(r.LogoffTime.size(), 5u);
        if (r.ConnectSpeed == 0)
            EXPECT_EQ(r.UserName, "Sysop") << "only the sysop calls locally";
    }
    EXPECT_EQ(count, 40u) << "the README says forty callers show";
}

TEST(SampleBoardTest, TheScreensFrameIsOfDoubleLinesAllTheWayRound)
{
    SampleBoard board;
    std::string shown = board.screen.substr(0, board.screen.find('\x1a'));
    ASSERT_FALSE(shown.empty());
    // Single-line box drawing: vertical, horizontal and the four corners.
    for (char single : {'\xB3', '\xC4', '\xDA', '\xBF', '\xC0', '\xD9'})
        EXPECT_EQ(shown.find(single), std::string::npos) << "a single line in the frame: byte "
                                                         << static_cast<int>(static_cast<uint8_t>(single));
    for (char doubled : {'\xBA', '\xCD', '\xC9', '\xBB', '\xC8', '\xBC'})
        EXPECT_NE(shown.find(doubled), std::string::npos) << static_cast<int>(static_cast<uint8_t>(doubled));
}

} // namespace
