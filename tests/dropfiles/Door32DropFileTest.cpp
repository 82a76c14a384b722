// DOOR32.SYS: each line's rule, the COM port taking the inherited handle,
// and the fatal error for a handle that is no open descriptor.
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/DosProcess.h"
#include "host/InheritedDescriptors.h"
#include "runtime/Door32DropFile.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "tests/dropfiles/DropFileTesting.h"

using namespace dropfile_testing;

namespace {

class Door32Test : public DropFileTest {
protected:
    // The handle is a connection the door was started with: one end of a
    // socket pair, open across an exec, there when the program's run began.
    void SetUp() override
    {
        DropFileTest::SetUp();
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
        handle_ = ends_[0];
        // The descriptors are noted after the socket pair is made, so that both ends count as
        // inherited. In the other order the handle would look like one the program opened itself.
        host::NoteInheritedDescriptors();
    }
    void TearDown() override
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
        DropFileTest::TearDown();
    }

    // A telnet caller on the handle: comm type, handle, speed, BBS, record,
    // name, handle name, security, minutes, emulation, node.
    std::vector<std::string> door32(const std::string& commType = "2") const
    {
        return {commType, std::to_string(handle_), "115200", "Owl BBS 1.0", "17", "tawny owl", "Tawny",
                "100", "42", "1", "7"};
    }

    int ends_[2] = {-1, -1};
    // Holds the same descriptor as ends_[0], which TearDown() closes; it must not be closed a
    // second time.
    int handle_ = -1;
};

// Line numbers count from 1, as in the drop file's layout. A list that is too short is filled up
// with empty lines first. The list is taken by value, so the caller's copy stays as it was.
std::vector<std::string> with(std::vector<std::string> lines, std::size_t lineNumber, std::string text)
{
    if (lines.size() < lineNumber)
        lines.resize(lineNumber);
    lines[lineNumber - 1] = std::move(text);
    return lines;
}

struct Case {
    const char* name;
    std::vector<std::string> lines;
    Expected expected;
};

} // namespace

TEST(Door32GraphicsLevel, EmulationCodes)
{
    const int levels[] = {1, 3, 3, 5, 3};
    for (int emulation = 0; emulation < 5; ++emulation)
        EXPECT_EQ(Door32GraphicsLevel(emulation), levels[emulation]) << emulation;
    // Codes outside 0 to 4 on either side give level 1, the same as code 0.
    EXPECT_EQ(Door32GraphicsLevel(5), 1);
    EXPECT_EQ(Door32GraphicsLevel(-1), 1);
}

TEST_F(Door32Test, Fields)
{
    const Case cases[] = {
        {"telnet caller", door32(),
         {.first = "TAWNY", .last = "OWL", .comPort = 1, .baudRate = 115200, .local = false, .minutes = 42,
          .graphics = 3, .node = 7}},
        {"serial caller", door32("1"), {.comPort = 1, .local = false}},
        {"comm type 0 without a handle is local", with(door32("0"), 2, "-1"), {.comPort = 0, .local = true}},
        {"comm type 0 with handle 0 is local", with(door32("0"), 2, "0"), {.comPort = 0, .local = true}},
        {"comm type 0 beside a descriptor that is not open is local", with(door32("0"), 2, "987"),
         {.comPort = 0, .local = true}},
        // WWIV on Linux writes 0 for every caller, the socket on line 2.
        {"comm type 0 beside an inherited socket is the caller's line", door32("0"),
         {.comPort = 1, .baudRate = 115200, .local = false}},
        {"an unknown comm type is local", door32("3"), {.local = true}},
        {"speed 0 is no speed", with(door32(), 3, "0"), {.baudRate = 0, .local = false}},
        {"RIP", with(door32(), 10, "3"), {.graphics = 5}},
        {"ASCII", with(door32(), 10, "0"), {.graphics = 1}},
        {"minutes with a trailing space are 0", with(door32(), 9, "42 "), {.minutes = 0}},
        {"a node beyond 255 leaves the node as it was", with(door32(), 11, "300"), {.node = 1}},
        {"three names", with(door32(), 6, "red fox hollow"), {.first = "RED", .last = "FOXHOLLOW"}},
        {"one line only: local, empty names, node 0", {"0"},
         {.first = "", .last = "", .baudRate = 0, .local = true, .minutes = 0, .graphics = 1, .node = 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader can leave a field untouched, as with node 300, so without a reset a value
        // from the case before would show through.
        resetSession();
        writeLines("DOOR32.SYS", c.lines);
        ReadDoor32Sys();
        ExpectSession(c.expected);
    }
}

TEST_F(Door32Test, ThePortComportChoseTakesTheHandle)
{
    // A port chosen beforehand is kept, and the handle is attached to COM3 instead of the COM1
    // seen in the other cases.
    DoorSession.ComPort = 3;
    writeLines("DOOR32.SYS", door32());
    ReadDoor32Sys();
    ExpectSession({.comPort = 3, .local = false});
}

TEST_F(Door32Test, LowerCaseFileNameIsFound)
{
    writeLines("door32.sys", door32());
    ReaderOutcome outcome = RunReader(ReadDoor32Sys);
    // The outcome is checked first, so that a file not found shows its error line and not just
    // wrong session fields.
    EXPECT_FALSE(outcome.halted) << outcome.errorLine;
    ExpectSession({.first = "TAWNY", .node = 7});
}

TEST_F(Door32Test, MissingFileAndClosedHandleAreFatal)
{
    ReaderOutcome missing = RunReader(ReadDoor32Sys);
    EXPECT_TRUE(missing.halted);
    // Even a fatal drop file ends the program with exit code 0, so the exit code alone doesn't
    // tell a failure from a normal end.
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.firstRow, "Opening \"DOOR32.SYS\".");
    EXPECT_EQ(missing.errorLine, "ERROR: Cannot load DOOR32.SYS");

    // These lines keep comm type 2, which promises a caller on the handle. Under comm type 0 the
    // same two values only make the session local.
    for (const char* handle : {"987", "-1"}) {
        SCOPED_TRACE(handle);
        resetSession();
        writeLines("DOOR32.SYS", with(door32(), 2, handle));
        ReaderOutcome closed = RunReader(ReadDoor32Sys);
        EXPECT_TRUE(closed.halted);
        EXPECT_EQ(closed.exitCode, 0);
        EXPECT_EQ(closed.errorLine, std::string("ERROR: DOOR32.SYS line 2: ") + handle +
                                        " is not an open descriptor");
    }
}

TEST_F(Door32Test, ASettingOfThePortWinsOverTheHandle)
{
    // With the port's own setting present the handle isn't examined, so 987, fatal in the test
    // above, does no harm here.
    pc::SetTestEnvironment("KESTRIVA_COM1", "tcp:127.0.0.1:1");
    writeLines("DOOR32.SYS", with(door32(), 2, "987"));
    ReaderOutcome outcome = RunReader(ReadDoor32Sys);
    EXPECT_FALSE(outcome.halted) << outcome.errorLine;
    ExpectSession({.comPort = 1, .local = false});
    pc::ClearTestEnvironment();
}

TEST_F(Door32Test, ALocalSessionLooksAtNoHandle)
{
    writeLines("DOOR32.SYS", with(door32("0"), 2, "987"));
    ReaderOutcome outcome = RunReader(ReadDoor32Sys);
    EXPECT_FALSE(outcome.halted) << outcome.errorLine;
}
