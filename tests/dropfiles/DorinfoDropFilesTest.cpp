// DORINFOn.DEF, INFO.BBS and CHAIN.TXT: which file is read, each field's
// rule, the real samples, and the notices and messages.
#include <string>
#include <vector>

#include "runtime/DoorSession.h"
#include "runtime/DorinfoDropFiles.h"
#include "runtime/DropFileReaders.h"
#include "tests/dropfiles/DropFileTesting.h"

using namespace dropfile_testing;

namespace {

// Has a name of its own so that the suite stays apart from the DOOR.SYS tests while sharing their
// setup.
class DorinfoTest : public DropFileTest {};

// A DORINFO file of a remote caller; lines are replaced per case (1-based).
std::vector<std::string> dorinfoLines()
{
    return {"Owl BBS", "Sysop", "Person", "COM2", "2400 BAUD,N,8,1", "0", "night", "owl", "Town", "1", "10", "45"};
}

// Works on a copy, so a case can nest two calls and the base lines stay unchanged for the next
// case.
std::vector<std::string> with(std::vector<std::string> lines, std::size_t lineNumber, std::string text)
{
    // Lines added to reach the number are empty, not "x".
    if (lines.size() < lineNumber)
        lines.resize(lineNumber);
    lines[lineNumber - 1] = std::move(text);
    return lines;
}

std::vector<std::string> infoBbsLines()
{
    return {"Red Fox Hollow", "38400", "2", "x", "FALSE", "x", "42", "TRUE", "x"};
}

std::vector<std::string> chainLines()
{
    std::vector<std::string> lines(23, "x");
    lines[1] = "NIGHT OWL";
    lines[13] = "1";
    lines[14] = "1";
    // Time is given in seconds: 3541.25 loses its fraction, and 3541 / 60 gives 59 whole minutes.
    lines[15] = "3541.25";
    lines[19] = "2400";
    lines[20] = "1";
    lines[22] = "Great Horned";
    return lines;
}

} // namespace

// One character covers nodes 0 to 35, with letters counted from A at 10, so 12 is C. From 36 on
// the text is decimal again and may be two or three digits long.
TEST(DorinfoNodeText, LettersForTenToThirtyFive)
{
    struct Case {
        int node;
        const char* text;
    } cases[] = {{0, "0"}, {1, "1"}, {9, "9"}, {10, "A"}, {12, "C"}, {35, "Z"}, {36, "36"}, {255, "255"}};
    for (const Case& c : cases)
        EXPECT_EQ(DorinfoNodeText(static_cast<uint8_t>(c.node)), c.text) << c.node;
}

TEST_F(DorinfoTest, ChoosesTheFileOfTheNode)
{
    // NodeOne ignores the session's node, so node 5 still reads DORINFO1.DEF. The other two
    // variants build the name from DorinfoNodeText.
    struct Case {
        DorinfoVariant variant;
        int node;
        const char* fileName;
    } cases[] = {
        {DorinfoVariant::NodeOne, 5, "DORINFO1.DEF"}, {DorinfoVariant::Rbbs, 5, "DORINFO5.DEF"},
        {DorinfoVariant::Quick, 10, "DORINFOA.DEF"},  {DorinfoVariant::Rbbs, 35, "DORINFOZ.DEF"},
        {DorinfoVariant::Rbbs, 36, "DORINFO36.DEF"},  {DorinfoVariant::Rbbs, 0, "DORINFO0.DEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        resetSession();
        writeLines(c.fileName, with(dorinfoLines(), 7, c.fileName));
        // Has to follow resetSession, which boots a new session with its own node.
        DoorSession.NodeNumber = static_cast<uint8_t>(c.node);
        ReadDorinfo(c.variant);
        EXPECT_EQ(DoorSession.UserFirstName, c.fileName);
        EXPECT_EQ(DoorSession.NodeNumber, c.node) << "the node itself is not changed";
        // Resets keep the files in the scratch directory. Without the removal, a later case that
        // picked a wrong name could still find an earlier file.
        removeFile(c.fileName);
    }
}

TEST_F(DorinfoTest, DorinfoFields)
{
    using V = DorinfoVariant;
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        V variant;
        Expected expected;
    } cases[] = {
        {"remote RBBS caller", dorinfoLines(), V::Rbbs,
         {.first = "NIGHT", .last = "OWL", .comPort = 2, .baudRate = 2400, .local = false, .minutes = 45,
          .graphics = 2, .colorCodeOne = false}},
        {"QUICK counts graphics from 1", dorinfoLines(), V::Quick, {.graphics = 3, .colorCodeOne = true}},
        {"DORINFO1 counts graphics from 1", dorinfoLines(), V::NodeOne, {.graphics = 3, .colorCodeOne = true}},
        {"COM0 is local", with(dorinfoLines(), 4, "COM0"), V::Rbbs, {.comPort = 0, .local = true}},
        {"a port line shorter than four characters is local", with(dorinfoLines(), 4, "COM"), V::Rbbs,
         {.comPort = 0, .local = true}},
        {"a port that is no digit is local", with(dorinfoLines(), 4, "COMX"), V::Rbbs, {.comPort = 0, .local = true}},
        {"LOCAL without BAUD", with(dorinfoLines(), 5, "LOCAL"), V::Rbbs, {.baudRate = 0, .local = true}},
        {"LOCAL BAUD", with(dorinfoLines(), 5, "LOCAL BAUD"), V::Rbbs, {.baudRate = 0, .local = true}},
        {"0 BAUD", with(dorinfoLines(), 5, "0 BAUD,N,8,1"), V::Rbbs, {.baudRate = 0, .local = true}},
        {"19200", with(dorinfoLines(), 5, "19200 BAUD,N,8,1"), V::Rbbs, {.baudRate = 19200, .local = false}},
        {"lower-case baud", with(dorinfoLines(), 5, "9600 baud,n,8,1"), V::Rbbs, {.baudRate = 9600}},
        {"one leading space is dropped", with(dorinfoLines(), 5, " 4800 BAUD"), V::Rbbs, {.baudRate = 4800}},
        {"two spaces before BAUD leave a space: 0, local", with(dorinfoLines(), 5, "2400  BAUD,N,8,1"), V::Rbbs,
         {.baudRate = 0, .local = true}},
        {"BAUD in column 2", with(dorinfoLines(), 5, "XBAUD"), V::Rbbs, {.baudRate = 0, .local = true}},
        {"a bare speed without BAUD", with(dorinfoLines(), 5, "57600"), V::Rbbs,
         {.baudRate = 57600, .local = false}},
        {"a bare speed with a trailing space and framing", with(dorinfoLines(), 5, " 38400 ,N,8,1"), V::Rbbs,
         {.baudRate = 38400, .local = false}},
        {"a bare 0 is local", with(dorinfoLines(), 5, "0"), V::Rbbs, {.baudRate = 0, .local = true}},
        {"text without BAUD that begins with no digit is local", with(dorinfoLines(), 5, "FAST"), V::Rbbs,
         {.baudRate = 0, .local = true}},
        {"graphics with a leading and trailing spaces", with(dorinfoLines(), 10, " 2   "), V::Rbbs,
         {.graphics = 3}},
        {"more leading spaces are skipped by the number rule", with(dorinfoLines(), 10, "   2"), V::Rbbs,
         {.graphics = 3}},
        {"graphics that is no number is 0", with(dorinfoLines(), 10, "2a"), V::Rbbs, {.graphics = 1}},
        {"graphics codes above 4 stay as read", with(dorinfoLines(), 10, "7"), V::Quick, {.graphics = 9}},
        {"graphics wraps in 8 bits", with(dorinfoLines(), 10, "255"), V::Quick, {.graphics = 1}},
        {"minutes trimmed like graphics", with(dorinfoLines(), 12, " 90  "), V::Rbbs, {.minutes = 90}},
        {"minutes beyond 16 bits are as many as the session holds", with(dorinfoLines(), 12, "65537"), V::Rbbs,
         {.minutes = 32767}},
        {"minutes that overflow 32 bits are 0", with(dorinfoLines(), 12, "99999999999"), V::Rbbs, {.minutes = 0}},
        {"names are whole lines, cut to 30", with(with(dorinfoLines(), 7, "mary ann"), 8, std::string(40, 'z')),
         V::Rbbs, {.first = "MARY ANN", .last = std::string(30, 'Z')}},
        {"only four lines", {"a", "b", "c", "COM1"}, V::Rbbs,
         {.first = "", .last = "", .comPort = 1, .baudRate = 0, .local = true, .minutes = 0, .graphics = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        // The same file serves the three variants, because a freshly booted session has node 1 and
        // Rbbs and Quick then choose DORINFO1.DEF as well.
        writeLines("DORINFO1.DEF", c.lines);
        // The variant sets what is added to the graphics number. Rbbs adds 1, so "1" gives 2 and
        // an unreadable "2a" gives 0 + 1 = 1. Quick adds 2, so "7" gives 9, and 255 + 2 = 257
        // wraps to 1 in 8 bits.
        ReadDorinfo(c.variant);
        ExpectSession(c.expected);
    }
}

TEST_F(DorinfoTest, RealSampleAndLineEnds)
{
    useFixtureFolder("samples/dorinfo1-remote");
    ReadDorinfo(DorinfoVariant::NodeOne);
    ExpectSession({.first = "JASON", .last = "KESSLER", .comPort = 2, .baudRate = 38400, .local = false,
                   .minutes = 60, .graphics = 3});

    resetSession();
    useFixtureFolder("dorinfo-node12");   // CR-only line ends
    // Node 12 makes the reader look for DORINFOC.DEF. It is set after the reset, which would undo
    // it.
    DoorSession.NodeNumber = 12;
    ReadDorinfo(DorinfoVariant::Rbbs);
    ExpectSession({.first = "TAWNY", .last = "OWL", .comPort = 3, .baudRate = 9600, .local = false, .minutes = 25,
                   .graphics = 3});
}

TEST_F(DorinfoTest, InfoBbsFields)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Expected expected;
    } cases[] = {
        {"remote caller", infoBbsLines(),
         {.first = "Red", .last = "FoxHollow", .comPort = 2, .baudRate = 38400, .local = false, .minutes = 42,
          .graphics = 3}},
        {"only the first 25 characters of the name",
         with(infoBbsLines(), 1, "Abcdefghij Klmnopqrstuvwxyz"), {.first = "Abcdefghij", .last = "Klmnopqrstuvwx"}},
        {"byte 0 separates", with(infoBbsLines(), 1, std::string("Red\0Fox", 7)), {.first = "Red", .last = "Fox"}},
        {"local flag in any case", with(infoBbsLines(), 5, "true"), {.comPort = 2, .local = true}},
        {"local flag with a trailing space is not TRUE", with(infoBbsLines(), 5, "TRUE "), {.local = false}},
        {"ANSI flag must be upper case", with(infoBbsLines(), 8, "true"), {.graphics = 1}},
        {"speed with a trailing space is 0", with(infoBbsLines(), 2, "38400 "), {.baudRate = 0, .local = false}},
        {"hexadecimal port", with(infoBbsLines(), 3, "$3"), {.comPort = 3}},
        {"a port beyond 255 names no port", with(infoBbsLines(), 3, "258"), {.comPort = 0}},
        {"negative minutes", with(infoBbsLines(), 7, "-5"), {.minutes = -5}},
        {"speed over 32 bits is 0", with(infoBbsLines(), 2, "4294967296"), {.baudRate = 0}},
        {"empty file", {}, {.first = "", .last = "", .comPort = 0, .baudRate = 0, .local = false, .minutes = 0,
                            .graphics = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        writeLines("INFO.BBS", c.lines);
        ReadInfoBbs();
        ExpectSession(c.expected);
    }
}

TEST_F(DorinfoTest, InfoBbsFixtureEndingInCtrlZ)
{
    useFixtureFolder("infobbs-remote");
    // Runs the reader as a program so that the notice can be read from the screen. The session it
    // filled is still there for the check that follows.
    EXPECT_EQ(RunReader(ReadInfoBbs).firstRow, "Opening file \"info.bbs\"");
    ExpectSession({.first = "Red", .last = "FoxHollow", .comPort = 2, .baudRate = 38400, .local = false,
                   .minutes = 42, .graphics = 3});
}

TEST_F(DorinfoTest, ChainTxtFields)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Expected expected;
    } cases[] = {
        {"remote caller", chainLines(),
         {.first = "NIGHT", .last = "OWL", .comPort = 1, .baudRate = 2400, .local = false, .minutes = 59,
          .graphics = 3, .sysopFirst = "Great", .sysopLast = "Horned"}},
        {"ANSI 0 is plain text", with(chainLines(), 14, "0"), {.graphics = 1}},
        {"an empty ANSI line is colour", with(chainLines(), 14, ""), {.graphics = 3}},
        {"remote 0 is local", with(chainLines(), 15, "0"), {.comPort = 1, .local = true}},
        {"seconds with leading spaces", with(chainLines(), 16, "    3540.00"), {.minutes = 59}},
        {"seconds without a fraction", with(chainLines(), 16, "600"), {.minutes = 10}},
        {"seconds with a trailing space after the point", with(chainLines(), 16, "600.5 "), {.minutes = 10}},
        {"seconds with a trailing space and no point are 0", with(chainLines(), 16, "600 "), {.minutes = 0}},
        {"seconds beyond 16 bits are whole minutes", with(chainLines(), 16, "65595.0"), {.minutes = 1093}},
        {"negative seconds are no time", with(chainLines(), 16, "-60.0"), {.minutes = 0}},
        {"seconds as garbage", with(chainLines(), 16, "\xFF\xFE.1"), {.minutes = 0}},
        {"name split on spaces only", with(chainLines(), 2, std::string("A\0B C", 5)),
         {.first = std::string("A\0B", 3), .last = "C"}},
        {"sysop of one word", with(chainLines(), 23, "Sysop"), {.sysopFirst = "Sysop", .sysopLast = ""}},
        {"file of three lines", {"1", "solo", "x"},
         {.first = "solo", .last = "", .comPort = 0, .baudRate = 0, .local = false, .minutes = 0, .graphics = 3,
          .sysopFirst = "", .sysopLast = ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        writeLines("CHAIN.TXT", c.lines);
        ReadChainTxt();
        ExpectSession(c.expected);
    }
}

TEST_F(DorinfoTest, ChainTxtRealSample)
{
    // Covers the sysop's name as well, which CHAIN.TXT supplies along with the caller's.
    useFixtureFolder("samples/chaintxt-remote");
    ReadChainTxt();
    ExpectSession({.first = "ANTONIN", .last = "ARTAUD", .comPort = 1, .baudRate = 2400, .local = false,
                   .minutes = 37, .graphics = 3, .sysopFirst = "The", .sysopLast = "Doctor"});
}

TEST_F(DorinfoTest, MissingFilesEndTheDoorWithTheirMessages)
{
    struct Case {
        const char* name;
        // A std::function, because the DORINFO cases need lambdas to pass a variant and set the
        // node, while the other readers convert to it directly.
        std::function<void()> reader;
        const char* notice;   // row 1
        const char* error;
    } cases[] = {
        {"DORINFO1", [] { ReadDorinfo(DorinfoVariant::NodeOne); }, "", "ERROR: Can't open DORINFO1.DEF"},
        {"DORINFO node 12", [] {
             // Set inside the lambda so that it happens after the loop's resetSession; set while
             // the table is built, it would be lost. Node 12 then shows up as C in the message.
             DoorSession.NodeNumber = 12;
             ReadDorinfo(DorinfoVariant::Quick);
         }, "", "ERROR: Can't open DORINFOC.DEF"},
        {"DORINFO node 200", [] {
             DoorSession.NodeNumber = 200;
             ReadDorinfo(DorinfoVariant::Rbbs);
         }, "", "ERROR: Can't open DORINFO200.DEF"},
        {"INFO.BBS", ReadInfoBbs, "Opening file \"info.bbs\"", "ERROR: Error in opening \"info.bbs\""},
        {"CHAIN.TXT", ReadChainTxt, "Opening file \"Chain.txt\"", "ERROR: Error in opening \"Chain.txt\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        ReaderOutcome outcome = RunReader(c.reader);
        EXPECT_TRUE(outcome.halted);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.errorLine, c.error);
        // ReadDorinfo shows no notice, marked by an empty string, so its error message is itself
        // row 1.
        EXPECT_EQ(outcome.firstRow, *c.notice ? c.notice : c.error);
    }
}
