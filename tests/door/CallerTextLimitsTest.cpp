// Whole door runs over texts that other callers wrote into LASTCALL.BBS, at
// the limits of the rules for them: every control byte (DEL included) is
// shown as a '?', on the sysop's screen and on the remote caller's line, in
// every column; and every text field is shown whole at its full capacity,
// never with bytes from beyond it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/Keyboard.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

using testing_support::CallerEntry;
using testing_support::DoorInstallation;
using testing_support::TextAt;

namespace {

constexpr char Delete = '\x7F';

// Bytes first to last, as one text.
std::string bytesFrom(int first, int last)
{
    std::string text;
    for (int byte = first; first <= last ? byte <= last : byte >= last; byte += first <= last ? 1 : -1)
        text.push_back(static_cast<char>(byte));
    return text;
}

// The text as the list shows it: control bytes as '?', every other byte
// (the code page's letters above 7Fh among them) as it is.
std::string shownAs(const std::string& text)
{
    std::string shown = text;
    for (char& c : shown) {
        auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return shown;
}

// Columns that give each field its full width on one row: the name 1-35,
// the town 37-61, the speed 63-67, logon 69-73, logoff 75-79, the count 80.
kestriva::ConfigRecord wideColumnsConfig()
{
    kestriva::ConfigRecord config = testing_support::PlainConfig();
    config.NameColumn = 1;
    config.LocationColumn = 37;
    config.SpeedColumn = 63;
    config.LogonColumn = 69;
    config.LogoffColumn = 75;
    config.TimesColumn = 80;
    return config;
}

struct FieldOnScreen {
    const char* field;
    int column;
    std::string text;   // as written into the record
};

class CallerTextLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        install.writeControlFile("BBSTYPE LOCAL\r\nSTATUS OFF\r\n");
        install.writeScreen("\x1b[2J\x1b[1;1HLAST CALLERS\x1a");
    }

    // The whole door as a local logon, one key for the closing prompt.
    int runDoor(const kestriva::ConfigRecord& config)
    {
        install.writeConfig(config);
        install.prepareRun();
        pc::TypeWhenIdle("\rx");
        return testing_support::RunDoorProgram();
    }

    void expectRow(int row, const std::vector<FieldOnScreen>& fields)
    {
        for (const FieldOnScreen& f : fields)
            EXPECT_EQ(TextAt(f.column, row, f.text.size()), shownAs(f.text)) << f.field;
    }

    DoorInstallation install;
};

TEST_F(CallerTextLimitsTest, EveryControlByteOfEveryTextIsShownAsAQuestionMark)
{
    // All 33 control bytes in the name and the handle, each filled to its 35
    // characters with two letters of the code page; the other texts hold
    // control bytes of their own, an ESC that would start a sequence among
    // them.
    const std::string name = bytesFrom(0x00, 0x1F) + Delete + "\x80\xE1";
    const std::string handle = std::string(1, Delete) + "\x82" + bytesFrom(0x1F, 0x00) + "\x94";
    const std::string town = bytesFrom(0x01, 0x18) + Delete;
    const std::string logon = "1\x1b[2J";
    const std::string logoff = std::string("\x7F\x1F") + ":\x0D\x0A";
    install.writeCallers({{name, handle, town, 14400, 7, logon, logoff, 0}});

    for (const char* nameKind : {"NAME  ", "HANDLE"}) {
        SCOPED_TRACE(nameKind);
        testing_support::BootTestMachine();
        kestriva::ConfigRecord config = wideColumnsConfig();
        config.NameKind.assign(nameKind);
        EXPECT_EQ(runDoor(config), 0);
        expectRow(3, {{"name", 1, std::string(nameKind) == "HANDLE" ? handle : name},
                      {"town", 37, town},
                      {"speed", 63, "14400"},
                      {"logon", 69, logon},
                      {"logoff", 75, logoff},
                      {"times called", 80, "7"}});
        EXPECT_EQ(TextAt(1, 1, 12), "LAST CALLERS");   // no clear, no line feed reached the screen
        EXPECT_EQ(TextAt(1, 4, 80), std::string(80, ' '));
    }
}

TEST_F(CallerTextLimitsTest, EachTextFieldIsShownWholeAtItsFullCapacityAndNoFurther)
{
    const CallerEntry full{std::string(34, 'N') + "n", std::string(34, 'H') + "h", std::string(24, 'C') + "c",
                           2400, 5, "23:5x", "00:0y", 0};
    // The same caller with every length byte at 255: what follows each
    // field's capacity (the next field, the numbers) is not part of it.
    std::vector<uint8_t> overlong = testing_support::EncodeLastCall(full);
    for (std::size_t lengthByte : {1u, 37u, 73u, 105u, 111u})
        overlong[lengthByte] = 0xFF;
    std::vector<uint8_t> plain = testing_support::EncodeLastCall(full);
    std::string records(plain.begin(), plain.end());
    records.append(overlong.begin(), overlong.end());
    install.writeFile("RA/LASTCALL.BBS", records);

    for (const char* nameKind : {"NAME  ", "HANDLE"}) {
        SCOPED_TRACE(nameKind);
        testing_support::BootTestMachine();
        kestriva::ConfigRecord config = wideColumnsConfig();
        config.NameKind.assign(nameKind);
        EXPECT_EQ(runDoor(config), 0);
        for (int row : {3, 4}) {
            SCOPED_TRACE(row == 3 ? "length bytes at capacity" : "length bytes at 255");
            expectRow(row, {{"name", 1, std::string(nameKind) == "HANDLE" ? full.handle : full.userName},
                            {"town", 37, full.city},
                            {"speed", 63, "2400"},
                            {"logon", 69, full.logon},
                            {"logoff", 75, full.logoff},
                            {"times called", 80, "5"}});
            // Nothing of a field runs into the gap before the next column.
            for (int gap : {36, 62, 67, 68, 74})
                EXPECT_EQ(TextAt(gap, row, 1), " ") << "column " << gap;
        }
    }
}

TEST(CallerTextLimitsRemoteTest, NoControlByteOfAnotherCallersTextReachesTheCallersLine)
{
    testing_support::DoorSetup setup = testing_support::RemoteCallerSetup();
    setup.config = wideColumnsConfig();
    setup.config.LastRow = 4;
    setup.config.NameEffect.assign("FLASH   ");   // the whole name at once, before its colours
    const std::string name = bytesFrom(0x00, 0x1F) + Delete + "AB";
    setup.callers = {
        {name, "", bytesFrom(0x1F, 0x07) + Delete, 2400, 3, "\x1b[2J", "1\r\n\x7F", 0},
    };
    testing_support::InProcessDoor door(setup);
    door.caller().whileRunning(testing_support::AnswerEveryPrompt());
    EXPECT_EQ(door.run(), 0);
    door.caller().hangUp();
    const std::string& received = door.caller().received();

    EXPECT_NE(received.find(shownAs(name)), std::string::npos) << "the flash sends the name as shown";
    // The door's own sequences and line ends are all the controls there are.
    for (std::size_t i = 0; i < received.size(); ++i) {
        auto byte = static_cast<uint8_t>(received[i]);
        if (byte == 0x1B) {
            EXPECT_EQ(received.compare(i, 2, "\x1b["), 0) << "at " << i;
        } else if (byte < 0x20 || byte == 0x7F) {
            EXPECT_TRUE(byte == '\r' || byte == '\n') << "byte " << int(byte) << " at " << i;
        }
    }
    // One clear per page: the caller's "ESC[2J" cleared nothing.
    std::size_t clears = 0;
    for (std::size_t at = received.find("\x1b[2J"); at != std::string::npos; at = received.find("\x1b[2J", at + 1))
        ++clears;
    EXPECT_EQ(clears, 2u);
}

} // namespace
