// DOOR.SYS, SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS: each field's rule, the
// real DOOR.SYS sample, and the notices and messages.
#include <string>
#include <vector>

#include "runtime/DoorSession.h"
#include "runtime/DoorSysDropFiles.h"
#include "runtime/DropFileReaders.h"
#include "tests/dropfiles/DropFileTesting.h"

using namespace dropfile_testing;

namespace {

// Gives these tests their own suite name. The base SetUp has already booted a session and pointed
// it at the scratch directory when a test body starts.
class DoorSysTest : public DropFileTest {};

// Lines numbered from 1, every other line "x".
std::vector<std::string> numberedLines(std::size_t count, std::initializer_list<std::pair<std::size_t, std::string>> set)
{
    // The filler is no number and no flag, so a reader that takes a value from the wrong line
    // yields 0 or plain text and the case fails.
    std::vector<std::string> lines(count, "x");
    // Numbers must lie between 1 and count, since the index is not checked.
    for (const auto& [number, text] : set)
        lines[number - 1] = text;
    return lines;
}

// Takes the lines by value, so the base set stays as it was and calls can be nested to change two
// lines.
std::vector<std::string> with(std::vector<std::string> lines, std::size_t lineNumber, std::string text)
{
    // A line number past the end grows the list with empty lines; the number must be at least 1.
    if (lines.size() < lineNumber)
        lines.resize(lineNumber);
    lines[lineNumber - 1] = std::move(text);
    return lines;
}

std::vector<std::string> doorSys()
{
    return numberedLines(30, {{1, "COM2:"}, {5, "19200"}, {10, "night owl"}, {19, "61"}, {20, "GR"}});
}

std::vector<std::string> sfDoors()
{
    return numberedLines(11, {{2, "barn owl"}, {5, "2400"}, {6, "1"}, {7, "33"}, {10, "TRUE"}});
}

std::vector<std::string> jumper()
{
    // First and last name have a line each here, 5 and 6. Minutes, port and speed follow on 8 to
    // 10, the graphics flag on 15 and the colour flag on 16.
    return numberedLines(16, {{5, "Snowy"}, {6, "Owl"}, {8, "20"}, {9, "3"}, {10, "9600"}, {15, "TRUE"}, {16, "TRUE"}});
}

std::vector<std::string> tribbs()
{
    return numberedLines(14, {{2, "eagle owl"}, {6, "Y"}, {7, "50"}, {11, "3"}, {12, "2"}, {13, "2400"},
                              {14, "38400"}});
}

// A case that changes one line names just the fields that line affects; whatever it leaves out of
// expected goes unchecked.
struct Case {
    const char* name;
    std::vector<std::string> lines;
    Expected expected;
};

} // namespace

// "COM1:" loses "COM" and then the second character of "1:", which leaves "1". "COM10:" becomes
// "10:" and then "1:", which is no number and gives 0. "COM4" has no second character to lose and
// stays 4.
TEST(DoorSysComPort, DropsComAndTheSecondCharacterLeft)
{
    struct PortCase {
        const char* line;
        int port;
    } cases[] = {{"COM1:", 1}, {"COM0:", 0}, {"COM2:", 2}, {"COM10:", 0}, {"COM4", 4}, {"COM", 0},
                 {"", 0},      {"C", 0},     {"COM1: ", 0}, {"COM$A:", 0}, {"COM31:", 0}};
    for (const PortCase& c : cases)
        EXPECT_EQ(DoorSysComPort(c.line), c.port) << c.line;
}

TEST_F(DoorSysTest, DoorSysFields)
{
    // Local mode follows the port, so "COM10:", which reads as 0, is local too. The first word of
    // the name is the first name, and the remaining words are joined without spaces: "red fox
    // hollow" gives RED and FOXHOLLOW. The graphics text must match exactly, or the level is 1.
    const Case cases[] = {
        {"remote caller", doorSys(),
         {.first = "NIGHT", .last = "OWL", .comPort = 2, .baudRate = 19200, .local = false, .minutes = 61,
          .graphics = 3}},
        {"COM0: is local", with(doorSys(), 1, "COM0:"), {.comPort = 0, .local = true}},
        {"COM10: reads as 0 and local", with(doorSys(), 1, "COM10:"), {.comPort = 0, .local = true}},
        {"RIP", with(doorSys(), 20, "RIP"), {.graphics = 5}},
        {"gr in lower case is plain", with(doorSys(), 20, "gr"), {.graphics = 1}},
        {"NG is plain", with(doorSys(), 20, "NG"), {.graphics = 1}},
        {"GR with a trailing space is plain", with(doorSys(), 20, "GR "), {.graphics = 1}},
        {"minutes with a trailing space are 0", with(doorSys(), 19, "61 "), {.minutes = 0}},
        {"minutes beyond 16 bits are as many as the session holds", with(doorSys(), 19, "40000"), {.minutes = 32767}},
        {"three names", with(doorSys(), 10, "red fox hollow"), {.first = "RED", .last = "FOXHOLLOW"}},
        {"a name longer than 30 is cut", with(doorSys(), 10, std::string(40, 'a') + " " + std::string(40, 'b')),
         {.first = std::string(30, 'A'), .last = std::string(30, 'B')}},
        {"three lines only", {"COM1:", "x", "x"},
         {.first = "", .last = "", .comPort = 1, .baudRate = 0, .local = false, .minutes = 0, .graphics = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the read: it clears what the previous case left in the global session
        // and sets the path the reader opens from.
        resetSession();
        writeLines("DOOR.SYS", c.lines);
        ReadDoorSys();
        ExpectSession(c.expected);
    }
}

TEST_F(DoorSysTest, DoorSysRealSampleWithLfLineEnds)
{
    // Replaces the path that SetUp set. A later resetSession would point the reader back at the
    // scratch directory.
    useFixtureFolder("samples/doorsys-local");
    ReadDoorSys();
    ExpectSession({.first = "BEAN", .last = "ZILLA", .comPort = 0, .baudRate = 1, .local = true, .minutes = 452,
                   .graphics = 3});
}

TEST_F(DoorSysTest, SfDoorsDatFields)
{
    // Here the port alone decides local mode: speed 0 on port 1 stays remote, while port 0 at 2400
    // is local. The port keeps 8 bits, so 256 becomes 0. Minutes accept a "$" prefix: $1e is 16 +
    // 14 = 30.
    const Case cases[] = {
        {"remote caller", sfDoors(),
         {.first = "BARN", .last = "OWL", .comPort = 1, .baudRate = 2400, .local = false, .minutes = 33,
          .graphics = 3}},
        {"speed 0 on port 1 is remote", with(sfDoors(), 5, "0"), {.comPort = 1, .baudRate = 0, .local = false}},
        {"port 0 at 2400 is local", with(sfDoors(), 6, "0"), {.comPort = 0, .baudRate = 2400, .local = true}},
        {"port 256 is port 0, local", with(sfDoors(), 6, "256"), {.comPort = 0, .local = true}},
        {"ANSI flag in any case", with(sfDoors(), 10, "tRuE"), {.graphics = 3}},
        {"ANSI flag FALSE", with(sfDoors(), 10, "FALSE"), {.graphics = 1}},
        {"minutes as hexadecimal", with(sfDoors(), 7, "$1e"), {.minutes = 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        writeLines("SFDOORS.DAT", c.lines);
        ReadSfDoorsDat();
        ExpectSession(c.expected);
    }
}

TEST_F(DoorSysTest, JumperDatFields)
{
    const Case cases[] = {
        {"remote caller, colour", jumper(),
         {.first = "Snowy", .last = "Owl", .comPort = 3, .baudRate = 9600, .local = false, .minutes = 20,
          .graphics = 3}},
        {"TRUE and FALSE", with(jumper(), 16, "FALSE"), {.graphics = 2}},
        {"FALSE and FALSE", with(with(jumper(), 15, "FALSE"), 16, "FALSE"), {.graphics = 1}},
        {"FALSE and TRUE", with(jumper(), 15, "FALSE"), {.graphics = 3}},
        {"lower-case true as colour flag", with(jumper(), 16, "true"), {.graphics = 1}},
        {"lower-case colour flag with graphics", with(with(jumper(), 15, "TRUE"), 16, "false"), {.graphics = 1}},
        {"port 0 is local", with(jumper(), 9, "0"), {.comPort = 0, .local = true}},
        {"speed 0 is local", with(jumper(), 10, "0"), {.baudRate = 0, .local = true}},
        {"names are whole lines, case kept until LoadDropFile", with(with(jumper(), 5, "mary ann"), 6, " de la mer"),
         {.first = "mary ann", .last = " de la mer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        // Set after the reset, which would otherwise replace it. The remote case then passes only
        // if the reader itself clears the flag.
        DoorSession.LocalMode = true;
        writeLines("JUMPER.DAT", c.lines);
        ReadJumperDat();
        ExpectSession(c.expected);
    }
}

TEST_F(DoorSysTest, TribbsSysFields)
{
    const Case cases[] = {
        {"remote caller on a locked port", tribbs(),
         {.first = "EAGLE", .last = "OWL", .comPort = 2, .baudRate = 38400, .lockedBaud = 38400, .local = false,
          .minutes = 50, .graphics = 3, .node = 3}},
        {"locked speed 0 is local whatever line 13 says", with(tribbs(), 14, "0"),
         {.baudRate = 0, .lockedBaud = 0, .local = true}},
        {"connect speed 0 is local though the port is locked", with(tribbs(), 13, "0"),
         {.baudRate = 38400, .lockedBaud = 38400, .local = true}},
        {"port 0 is local", with(tribbs(), 12, "0"), {.comPort = 0, .local = true}},
        {"ANSI only with exactly Y", with(tribbs(), 6, "y"), {.graphics = 1}},
        {"a node beyond 255 leaves the node as it was", with(tribbs(), 11, "300"), {.node = 1}},
        {"a node below 0 leaves the node as it was", with(tribbs(), 11, "-1"), {.node = 1}},
        {"node that is no number is 0", with(tribbs(), 11, "3 "), {.node = 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        DoorSession.LocalMode = true;
        writeLines("TRIBBS.SYS", c.lines);
        ReadTribbsSys();
        ExpectSession(c.expected);
    }
}

TEST_F(DoorSysTest, FixturesOfEachFamily)
{
    useFixtureFolder("sfdoors-remote");
    ReadSfDoorsDat();
    ExpectSession({.first = "NIGHT", .last = "OWL", .comPort = 3, .baudRate = 14400, .local = false, .minutes = 88,
                   .graphics = 3});

    // The reset has to precede useFixtureFolder, because it also sets the path back to the scratch
    // directory. It also keeps values of the previous family from satisfying the next check.
    resetSession();
    useFixtureFolder("jumper-remote");
    ReadJumperDat();
    ExpectSession({.first = "Grey", .last = "Heron", .comPort = 4, .baudRate = 57600, .local = false,
                   .minutes = 77, .graphics = 2});

    resetSession();
    useFixtureFolder("tribbs-locked");   // LF line ends
    ReadTribbsSys();
    ExpectSession({.first = "BARN", .last = "OWL", .comPort = 2, .baudRate = 38400, .lockedBaud = 38400,
                   .local = false, .minutes = 33, .graphics = 3, .node = 3});
}

TEST_F(DoorSysTest, NoticesAndMissingFiles)
{
    struct MessageCase {
        // A plain function pointer is enough, as these four readers take no arguments.
        void (*reader)();
        const char* notice;
        const char* error;
    } cases[] = {
        {ReadDoorSys, "Opening \"DOOR.SYS\".", "ERROR: Cannot load DOOR.SYS"},
        {ReadSfDoorsDat, "Opening \"SFDOORS.DAT\".", "ERROR: Cannot load SFDOORS.DAT"},
        {ReadJumperDat, "Opening JUMPER.DAT", "ERROR: Cannot open JUMPER.DAT"},
        {ReadTribbsSys, "Opening TRIBBS.SYS", "ERROR: Cannot open TRIBBS.SYS"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.notice);
        // Leaves the path on this test's scratch directory, where none of the four files has been
        // written, so the open fails.
        resetSession();
        ReaderOutcome outcome = RunReader(c.reader);
        EXPECT_TRUE(outcome.halted);
        // A missing file still ends the program with code 0, so it is the halted flag that shows
        // the reader never returned.
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.firstRow, c.notice);
        EXPECT_EQ(outcome.errorLine, c.error);
    }
}
