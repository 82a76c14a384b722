// The library's readers of drop files, from the bytes real BBSes wrote: the
// lines as DOS reads them, what each family carries, and the bounds of the
// numbers a session and the list keep.
#include <gtest/gtest.h>

#include <string>

#include "bbsfiles/DoorSysFiles.h"
#include "bbsfiles/Door32File.h"
#include "bbsfiles/DorinfoFiles.h"
#include "bbsfiles/DropFileRules.h"
#include "bbsfiles/PcBoardFiles.h"
#include "tests/support/HostFiles.h"

using namespace bbsfiles;

namespace {

TextLines sampleLines(const std::string& relative)
{
    return TextLines::FromBytes(testing_support::ReadFixture("dropfiles/samples/" + relative), TextLinesRead);
}

// Copies record.size() bytes without checking, so the caller must first make sure that bytes is at
// least that long.
PcBoardRecord firstRecord(const std::string& bytes)
{
    PcBoardRecord record{};
    std::copy_n(bytes.begin(), record.size(), record.begin());
    return record;
}

} // namespace

TEST(TextLinesTest, LinesEndAsDosEndsThem)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF", "one\ntwo\n", {"one", "two"}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"CR alone", "one\rtwo", {"one", "two"}},
        {"empty lines", "\n\r\n\rfour\n", {"", "", "", "four"}},
        {"LF CR is two ends", "one\n\rthree", {"one", "", "three"}},
        {"Ctrl-Z ends the file", "one\ntw\x1Ao\nthree\n", {"one", "tw", ""}},
        {"no end on the last line", "one\ntwo", {"one", "two"}},
        {"a long line keeps 255 characters", std::string(300, 'x') + "\nnext", {std::string(255, 'x'), "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLines lines = TextLines::FromBytes(c.bytes, TextLinesRead);
        // Lines are numbered from 1, so entry i is compared with line i + 1.
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(lines.line(static_cast<int>(i) + 1), c.lines[i]) << "line " << i + 1;
        EXPECT_EQ(lines.line(0), "");
        EXPECT_EQ(lines.line(static_cast<int>(c.lines.size()) + 2), "");
    }
    EXPECT_EQ(TextLines::FromBytes("a\nb\nc\n", 2).line(3), "") << "read beyond the count";
}

TEST(SessionBoundsTest, MinutesAreCappedNeverCutAndNodesAndPortsKeepTheirRange)
{
    // Plain narrowing to 16 bits would turn 40000 into -25536 and 65535 into -1, leaving a caller
    // with plenty of time none at all. Values outside the range go to its nearest end instead.
    const struct {
        int32_t minutes;
        int16_t kept;
    } minutes[] = {{0, 0}, {42, 42}, {32767, 32767}, {40000, 32767}, {65535, 32767}, {99999, 32767},
                   {-5, -5}, {-40000, -32768}};
    for (const auto& m : minutes)
        EXPECT_EQ(SessionMinutes(m.minutes), m.kept) << m.minutes;

    // 0 is a node in its own right, so a number out of range must give nullopt: cut to 8 bits, 256
    // would pass for node 0 and 300 for node 44.
    EXPECT_EQ(NodeNumber(0), std::optional<uint8_t>(0));
    EXPECT_EQ(NodeNumber(255), std::optional<uint8_t>(255));
    EXPECT_EQ(NodeNumber(300), std::nullopt);
    EXPECT_EQ(NodeNumber(256), std::nullopt);
    EXPECT_EQ(NodeNumber(-1), std::nullopt);
    EXPECT_EQ(PortNumber(2), 2);
    EXPECT_EQ(PortNumber(257), 0) << "no port rather than port 1";
    EXPECT_EQ(PortNumber(-1), 0);
}

TEST(DropFileFactsTest, WwivsFilesOfOneCallAgree)
{
    // One telnet caller on node 1: real name Robin Goodfellow, alias KESTREL.
    DropFileFacts doorSys = DoorSysFacts(sampleLines("wwiv5-node1-telnet/door.sys"));
    EXPECT_EQ(doorSys.userName, "Robin Goodfellow");
    EXPECT_EQ(doorSys.handle, "KESTREL");
    EXPECT_EQ(doorSys.city, "Chicago, IL");
    EXPECT_EQ(doorSys.node, 1);
    EXPECT_EQ(doorSys.baudRate, 38400);
    EXPECT_EQ(doorSys.comPort, 1) << "COM1 without a colon";
    EXPECT_FALSE(doorSys.local);
    EXPECT_EQ(doorSys.timesCalled, 3);

    DropFileFacts chain = ChainTxtFacts(sampleLines("wwiv5-node1-telnet/chain.txt"));
    EXPECT_EQ(chain.handle, "KESTREL") << "line 2, the alias";
    EXPECT_EQ(chain.userName, "Robin Goodfellow") << "line 3, the real name";
    EXPECT_EQ(chain.nameLine, 3);
    EXPECT_EQ(chain.baudRate, 38400) << "line 20 ends CR LF";
    EXPECT_FALSE(chain.local);
    // nullopt keeps a count that was not read apart from a real one, such as the 3 from door.sys.
    EXPECT_EQ(chain.timesCalled, std::nullopt);

    DropFileFacts door32 = Door32Facts(sampleLines("wwiv5-node1-telnet/door32.sys"));
    EXPECT_EQ(door32.commType, 0) << "WWIV writes 0 for every caller on Linux";
    EXPECT_TRUE(door32.local);
    EXPECT_TRUE(Door32LocalWithHandle(door32)) << "the socket is on line 2";
    EXPECT_EQ(door32.baudRate, 38400);
    EXPECT_EQ(door32.userName, "Robin Goodfellow");
    EXPECT_EQ(door32.handle, "KESTREL");
    EXPECT_EQ(door32.minutesLeft, 540) << "seconds, as WWIV writes them";
    EXPECT_EQ(door32.node, 1);
    EXPECT_EQ(door32.timesCalled, std::nullopt);

    DropFileFacts dorinfo = DorinfoFacts(sampleLines("wwiv5-node1-telnet/dorinfo1.def"), false);
    EXPECT_EQ(dorinfo.baudRate, 38400);
    EXPECT_EQ(dorinfo.city, "Chicago, IL");
    EXPECT_FALSE(dorinfo.local);

    // pcboard.sys: 144 bytes, the 14.5 kind, whatever its name.
    std::string pcboard = testing_support::ReadFixture("dropfiles/samples/wwiv5-node1-telnet/pcboard.sys");
    // Ends the test on a wrong size, before firstRecord below could read past the end of a shorter
    // string.
    ASSERT_EQ(pcboard.size(), PcBoard145FileSize);
    EXPECT_EQ(PcBoardGenerationOfSize(pcboard.size(), PcBoardGeneration::Version12), PcBoardGeneration::Version14);
    EXPECT_FALSE(PcBoardSizeFits(PcBoardGeneration::Version12, pcboard.size()));
    DropFileFacts record = PcBoard15Facts(firstRecord(pcboard), false);
    EXPECT_EQ(record.firstName, "KESTREL");
    EXPECT_EQ(record.baudRate, 38400);
    EXPECT_EQ(record.comPort, 1);
    EXPECT_FALSE(record.local);
    EXPECT_EQ(record.minutesLeft, 600);
}

TEST(DropFileFactsTest, EnigmasDoorSysAndDoor32SysGiveTheSameNode)
{
    DropFileFacts doorSys = DoorSysFacts(sampleLines("enigma-node1-telnet/DOOR.SYS"));
    DropFileFacts door32 = Door32Facts(sampleLines("enigma-node1-telnet/door32.sys"));
    // Both files hold node 2, whatever the number in the sample folder's name.
    EXPECT_EQ(doorSys.node, 2);
    EXPECT_EQ(door32.node, doorSys.node);
    EXPECT_EQ(doorSys.userName, door32.userName);
    EXPECT_EQ(doorSys.handle, door32.handle);
    EXPECT_EQ(doorSys.city, "Owl Wood, UK");
    EXPECT_EQ(door32.baudRate, 115200);
    EXPECT_FALSE(door32.local);
    EXPECT_FALSE(Door32LocalWithHandle(door32)) << "-1: no handle passed";
}

TEST(DropFileFactsTest, ALocalSessionStaysLocalWhateverItsHandleLine)
{
    for (const char* handle : {"-1", "0", "", "socket", "3x"}) {
        SCOPED_TRACE(handle);
        DropFileFacts facts = Door32Facts(TextLines({"0", handle, "38400"}));
        EXPECT_TRUE(facts.local);
        EXPECT_FALSE(Door32LocalWithHandle(facts));
    }
    EXPECT_FALSE(Door32LocalWithHandle(Door32Facts(TextLines({"2", "6"})))) << "a telnet type is remote anyway";
}

// Read as numbers, 42Kestrel would shrink to 42 and 007 to 7, so the handle must come back
// character for character.
TEST(DropFileFactsTest, AnAliasOfDigitsAndLettersIsTextNotANumber)
{
    // Line 7 as the peers write it: the alias verbatim.
    for (const char* alias : {"42Kestrel", "1337 h4x0r", "007", "12-34"}) {
        SCOPED_TRACE(alias);
        DropFileFacts facts =
            Door32Facts(TextLines({"2", "-1", "115200", "BBS", "2", "Robin Goodfellow", alias, "30", "546", "1", "2"}));
        EXPECT_EQ(facts.handle, alias);
        EXPECT_EQ(facts.userName, "Robin Goodfellow");
        EXPECT_EQ(facts.node, 2);
        EXPECT_EQ(facts.handleLine, "-1");
    }
}

TEST(DropFileFactsTest, MinutesBeyondSixteenBitsAreReadWhole)
{
    // The readers keep the full number; bringing it into 16 bits is the work of SessionMinutes,
    // which makes 32767 of 40000.
    for (int32_t minutes : {32767, 40000, 65535, 99999}) {
        SCOPED_TRACE(minutes);
        std::vector<std::string> doorSys(20);
        doorSys[18] = std::to_string(minutes);
        EXPECT_EQ(DoorSysFacts(TextLines(doorSys)).minutesLeft, minutes);
        EXPECT_EQ(Door32Facts(TextLines({"0", "-1", "0", "", "", "", "", "", std::to_string(minutes)})).minutesLeft,
                  minutes);
        std::vector<std::string> chain(16);
        chain[15] = std::to_string(minutes * 60) + ".50";
        EXPECT_EQ(ChainTxtFacts(TextLines(chain)).minutesLeft, minutes) << "seconds beyond 16 bits";
    }
    std::vector<std::string> chain(16);
    // -120 seconds would be -2 minutes; the reader raises that to 0.
    chain[15] = "-120";
    EXPECT_EQ(ChainTxtFacts(TextLines(chain)).minutesLeft, 0) << "no time below 0";
}

TEST(DropFileFactsTest, PcBoardFileSizesTellTheKind)
{
    // 128 bytes fit both kinds, so the second argument decides; 144 bytes mean Version14 even when
    // Version12 is passed.
    EXPECT_EQ(PcBoardGenerationOfSize(128, PcBoardGeneration::Version12), PcBoardGeneration::Version12);
    EXPECT_EQ(PcBoardGenerationOfSize(128, PcBoardGeneration::Version14), PcBoardGeneration::Version14);
    EXPECT_EQ(PcBoardGenerationOfSize(144, PcBoardGeneration::Version12), PcBoardGeneration::Version14);
    // 168 gives no kind here, yet it is accepted below, where the kind is already named and the
    // file only has to hold a first record. 127 bytes are too few even then.
    for (uint64_t size : {0, 127, 129, 143, 145, 168, 4096})
        EXPECT_EQ(PcBoardGenerationOfSize(size, PcBoardGeneration::Version12), std::nullopt) << size;
    EXPECT_TRUE(PcBoardSizeFits(PcBoardGeneration::Version14, 144));
    EXPECT_TRUE(PcBoardSizeFits(PcBoardGeneration::Version12, 168)) << "a named type reads its first record";
    EXPECT_FALSE(PcBoardSizeFits(PcBoardGeneration::Version14, 127));
}
