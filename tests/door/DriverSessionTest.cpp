// Whole door runs with the caller on COM1 behind a resident driver: the
// control file says FOSSIL, XFOSSIL or DIGI, and interrupt 14h is served by
// the machine's FOSSIL or DigiBoard adapter (or by nothing but the BIOS).
// Every interrupt 14h call of the run is recorded on its way to the driver.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dos/DosProcess.h"
#include "machine/Interrupts.h"
#include "dos/Int14Chain.h"
#include "runtime/DoorSession.h"
#include "runtime/DoorStartup.h"
#include "tests/support/InProcessDoor.h"

using testing_support::CallerLine;
using testing_support::ScreenShows;
using testing_support::WithPromptRunsFolded;

namespace {

// Line 1 port, 5 speed, 10 name, 19 minutes, 20 graphics.
const char* const DoorSys =
    "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nDriver Tester\r\n"
    "Some Town\r\n555-1212\r\n555-1212\r\nSECRET\r\n100\r\n12\r\n01-01-99\r\n1800\r\n30\r\nGR\r\n";

// Both pages of the list and the closing text reached the caller.
bool wholeListReceived(const std::string& bytes)
{
    // Each page draws the title again, so two titles mean two pages. The second search starts one
    // past the first match, or it would find the same title again.
    std::size_t first = bytes.find("LAST CALLERS");
    return first != std::string::npos && bytes.find("LAST CALLERS", first + 1) != std::string::npos &&
           bytes.find("BYE") != std::string::npos;
}

// What one run left behind, held as copies, so that a test can keep the result of one run and
// compare it with later ones.
struct Session {
    // Stays -1 until the door has returned, so an unfinished run can't pass for exit code 0.
    int exitCode = -1;
    std::string callerReceived;           // prompt runs folded
    std::vector<pc::Registers> calls;     // interrupt 14h, as the door loaded them
    std::string driverInfo;

    // The AH of each recorded call in call order, so that tests can compare the opening and
    // closing sequences as plain lists.
    std::vector<uint8_t> functions() const
    {
        std::vector<uint8_t> list;
        for (const pc::Registers& r : calls)
            list.push_back(r.ah());
        return list;
    }
    bool called(uint8_t function) const
    {
        for (const pc::Registers& r : calls)
            if (r.ah() == function)
                return true;
        return false;
    }
    // The pointer leads into calls and is good only as long as this Session is. It is null when
    // the function was never called, so check it before use.
    const pc::Registers* first(uint8_t function) const
    {
        for (const pc::Registers& r : calls)
            if (r.ah() == function)
                return &r;
        return nullptr;
    }
};

// Each test calls run() once or several times and judges the Session it returns, together with the
// local screen, which still shows the latest run.
class DriverSessionTest : public ::testing::Test {
protected:
    // One door run: the machine is booted anew, the settings are the
    // environment of the run, the control file has the given keywords.
    Session run(const std::string& controlKeywords, const std::vector<std::pair<std::string, std::string>>& settings = {})
    {
        // A test may run several doors in turn. The last one is gone before the next is set up.
        door.reset();
        testing_support::DoorSetup setup = testing_support::RemoteCallerSetup();
        // Added to the standard control file, not put in its place. An empty string leaves the
        // door on its internal driver.
        setup.controlFile += controlKeywords;
        setup.doorSys = DoorSys;
        setup.callers[2] = {"Carol Third", "Cee", "Elsewhere", 2400, 3, "12:00", "12:30", 0};
        door.emplace(setup, testing_support::TestDate, pc::TimeOfDay{21, 30, 0, 0});
        // The settings go in after the door is built and before door->run(), so they are in place
        // when the run starts.
        for (const auto& [name, value] : settings)
            pc::SetTestEnvironment(name, value);
        CallerLine& caller = door->caller();
        caller.whileRunning(hangUpAtThePrompt ? testing_support::HangUpOnSeeing("MORE")
                                              : testing_support::AnswerEveryPrompt());

        Session session;
        // Swapping in an empty service is how the present one is obtained. The recorder below
        // needs it in hand to pass the calls on.
        pc::InterruptService driver = pc::SetInterruptService(0x14, {});
        pc::SetInterruptService(0x14, [driver, &session](pc::Registers& r) {
            // Copied before the driver is called: it gets the same registers by reference and may
            // put its answer in them, and the tests want what the door loaded.
            session.calls.push_back(r);
            driver(r);
        });
        session.exitCode = door->run();
        caller.hangUp();
        session.callerReceived = WithPromptRunsFolded(caller.received());
        session.driverInfo = DriverInfo;
        return session;
    }

    void TearDown() override { door.reset(); }

    // Optional because a door serves one run, and run() builds a new one each time.
    std::optional<testing_support::InProcessDoor> door;
    // Read inside run(), so a test sets it beforehand. It holds for all later runs of the same
    // test.
    bool hangUpAtThePrompt = false;
};

// The internal driver's run is the yardstick. Its checks are ASSERTs because a bad yardstick would
// make the comparisons below worthless.
TEST_F(DriverSessionTest, TheCallerSeesTheSameSessionOverEveryDriver)
{
    Session internal = run("");
    ASSERT_EQ(internal.exitCode, 0);
    ASSERT_TRUE(internal.calls.empty()) << "the internal driver needs no interrupt 14h";
    ASSERT_TRUE(wholeListReceived(internal.callerReceived));
    // Behind a resident driver the start-up names the driver in light
    // green: that colour call reaches the caller too, and nothing else
    // differs.
    std::string expected = internal.callerReceived;
    const std::string greenOnBlack = "\x1b[32;40m";
    std::size_t at = expected.find(greenOnBlack);
    ASSERT_NE(at, std::string::npos);
    // Goes directly behind the first green-on-black sequence, giving ESC[32;40m ESC[1;32m at that
    // place.
    expected.insert(at + greenOnBlack.size(), "\x1b[1;32m");

    struct Case {
        const char* keywords;
        std::vector<std::pair<std::string, std::string>> settings;
    };
    const Case cases[] = {
        {"FOSSIL\r\n", {}},
        {"XFOSSIL\r\n", {}},
        {"XFOSSIL\r\n", {{"KESTRIVA_FOSSIL", "none"}}},   // the BIOS serves it
        {"DIGI\r\n", {{"KESTRIVA_DIGI", "present"}}},
        {"DIGI\r\n", {{"KESTRIVA_DIGI", "present"}, {"KESTRIVA_FOSSIL", "none"}}},
    };
    for (const Case& c : cases) {
        // Only the last setting is named, which is enough to tell the two DIGI cases apart.
        SCOPED_TRACE(std::string(c.keywords) + (c.settings.empty() ? "" : c.settings.back().first + "=" + c.settings.back().second));
        Session session = run(c.keywords, c.settings);
        EXPECT_EQ(session.exitCode, 0);
        EXPECT_FALSE(session.calls.empty());
        EXPECT_EQ(session.callerReceived, expected);
    }
}

TEST_F(DriverSessionTest, FossilSessionInitialisesSetsTheRateAndClosesAtTheEnd)
{
    Session session = run("FOSSIL\r\n");
    ASSERT_EQ(session.exitCode, 0);
    EXPECT_EQ(session.driverInfo, dos::DefaultFossilIdentification);
    std::vector<uint8_t> functions = session.functions();
    // Four calls at the start and two at the end: with at least six, the two ranges compared below
    // exist and don't overlap.
    ASSERT_GE(functions.size(), 6u);
    // Driver information, deinitialise, initialise, set the rate. The last of these is calls[3],
    // examined below.
    EXPECT_EQ(std::vector<uint8_t>(functions.begin(), functions.begin() + 4), (std::vector<uint8_t>{0x1B, 0x05, 0x04, 0x00}));
    // 23h is 001 00 0 11 in bits: the rate code, no parity, one stop bit, eight data bits.
    EXPECT_EQ(session.calls[3].al(), 0x23) << "38400 bps, 8N1";
    EXPECT_EQ(session.calls[3].bx, 0);
    EXPECT_EQ(std::vector<uint8_t>(functions.end() - 2, functions.end()), (std::vector<uint8_t>{0x08, 0x05}));
    for (std::size_t i = 1; i < session.calls.size(); ++i)
        EXPECT_EQ(session.calls[i].dx, 0) << "COM1 is the driver's port 0";
    // No function outside this set may be called, wherever in the run it comes.
    for (uint8_t function : functions)
        EXPECT_TRUE(function <= 0x05 || function == 0x08 || function == 0x09 || function == 0x0A || function == 0x1B)
            << std::hex << int(function);
}

TEST_F(DriverSessionTest, ABnuFossilGetsItsFastRateWithTheMarker)
{
    Session session = run("FOSSIL\r\nLOCKBAUD 57600\r\n", {{"KESTRIVA_FOSSIL_ID", "Bnu FOSSIL 1.70"}});
    ASSERT_EQ(session.exitCode, 0);
    EXPECT_EQ(session.driverInfo, "Bnu FOSSIL 1.70");
    const pc::Registers* setLine = session.first(0x00);
    ASSERT_NE(setLine, nullptr);
    // 63h is 011 00 0 11: the low five bits say 8N1 as in 23h, and only the rate code differs. The
    // marker goes with it in both BX and CX.
    EXPECT_EQ(setLine->al(), 0x63);
    EXPECT_EQ(setLine->bx, 0x69DC);
    EXPECT_EQ(setLine->cx, 0x69DC);
    EXPECT_TRUE(wholeListReceived(session.callerReceived));
}

TEST_F(DriverSessionTest, ExtendedFossilLeavesThePortNeitherInitialisedNorClosed)
{
    Session session = run("XFOSSIL\r\n");
    ASSERT_EQ(session.exitCode, 0);
    std::vector<uint8_t> functions = session.functions();
    ASSERT_GE(functions.size(), 4u);
    // After the information call the door only purges output (09h) and input (0Ah), where the
    // plain FOSSIL run has 05h, 04h and 00h.
    EXPECT_EQ(std::vector<uint8_t>(functions.begin(), functions.begin() + 3), (std::vector<uint8_t>{0x1B, 0x09, 0x0A}));
    EXPECT_EQ(functions.back(), 0x08) << "flushed at the end";
    EXPECT_FALSE(session.called(0x04)) << "not initialised";
    EXPECT_FALSE(session.called(0x05)) << "neither deinitialised at open nor closed at exit";
    EXPECT_FALSE(session.called(0x00)) << "the rate stays as the BBS left it";
    EXPECT_TRUE(wholeListReceived(session.callerReceived));
}

TEST_F(DriverSessionTest, AFossilThatIsAbsentOrRefusesThePortEndsWithItsLines)
{
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {{"KESTRIVA_FOSSIL", "none"}},
        {{"KESTRIVA_FOSSIL", "2,3,4"}},   // loaded, but not for COM1
    };
    for (const auto& settings : cases) {
        SCOPED_TRACE(settings[0].second);
        Session session = run("FOSSIL\r\n", settings);
        EXPECT_EQ(session.exitCode, 0);
        EXPECT_TRUE(ScreenShows("Fossil was not initialized properly! You should change to INTERNAL"));
        EXPECT_TRUE(ScreenShows("communications routines."));
        // A driver loaded for other ports still answers the information call, so its name is known
        // although it refuses COM1.
        EXPECT_EQ(session.driverInfo, settings[0].second == "none" ? "" : dos::DefaultFossilIdentification);
        EXPECT_EQ(session.callerReceived, "");
        // The exit handler still flushes and closes, as after any open.
        std::vector<uint8_t> functions = session.functions();
        // This is the whole run: the rate is set even after the refusal, and no call to send or
        // read a character comes between opening and closing.
        EXPECT_EQ(functions, (std::vector<uint8_t>{0x1B, 0x05, 0x04, 0x00, 0x08, 0x05}));
    }
}

TEST_F(DriverSessionTest, DigiBoardSessionShowsTheBoardAndNeverClosesThePort)
{
    Session session = run("DIGI\r\n", {{"KESTRIVA_DIGI", "present"},
                                       {"KESTRIVA_DIGI_NAME", "XIBOARD9"},
                                       {"KESTRIVA_DIGI_VERSION", "3:21"},
                                       {"KESTRIVA_DIGI_BOARD", "3"}});
    ASSERT_EQ(session.exitCode, 0);
    // The name appears without its last character, and the version 3:21 is split at the colon: 3
    // in the brackets, 21 after the board's name.
    EXPECT_EQ(session.driverInfo, "XIBOARD Version[3] : PC/Xe21");
    std::vector<uint8_t> functions = session.functions();
    ASSERT_GE(functions.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(functions.begin(), functions.begin() + 6),
              (std::vector<uint8_t>{0x06, 0x06, 0x06, 0x0C, 0xF4, 0x09}));
    EXPECT_EQ(functions.back(), 0x11) << "flushed at the end, no close";
    // 04h and 05h, with which the FOSSIL run opens and closes its port, are not in this set.
    for (uint8_t function : functions)
        EXPECT_TRUE(function == 0x01 || function == 0x02 || function == 0x03 || function == 0x06 ||
                    function == 0x09 || function == 0x0C || function == 0x11 || function == 0xF4)
            << std::hex << int(function);
}

TEST_F(DriverSessionTest, ADigiBoardThatIsAbsentOrRefusesThePortEndsWithItsLine)
{
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {},   // not loaded: the BIOS answers FFh
        {{"KESTRIVA_DIGI", "com2"}},
    };
    for (const auto& settings : cases) {
        // The first case has no settings at all, so settings[0] may be read only after the empty
        // check.
        SCOPED_TRACE(settings.empty() ? "absent" : settings[0].second);
        Session session = run("DIGI\r\n", settings);
        EXPECT_EQ(session.exitCode, 0);
        EXPECT_TRUE(ScreenShows("DigiDriver was not initialized properly!"));
        EXPECT_FALSE(ScreenShows("Fossil was not initialized"));
        EXPECT_EQ(session.callerReceived, "");
        if (settings.empty()) {
            EXPECT_EQ(session.driverInfo, " ") << "no name, no version, no board";
        }
    }
}

TEST_F(DriverSessionTest, CarrierLostBehindEitherDriverEndsTheDoorCleanly)
{
    // Set once for both runs below. The fixture is built anew for each test, so the others don't
    // see it.
    hangUpAtThePrompt = true;
    for (const char* keywords : {"FOSSIL\r\n", "DIGI\r\n"}) {
        SCOPED_TRACE(keywords);
        Session session = run(keywords, {{"KESTRIVA_DIGI", "present"}});
        EXPECT_EQ(session.exitCode, 0);
        EXPECT_TRUE(ScreenShows("Carrier Dropped, returning to BBS."));
        // The prompt arrived but the closing text did not: the run ended at the prompt, neither
        // before it nor after the whole list.
        EXPECT_NE(session.callerReceived.find("MORE"), std::string::npos);
        EXPECT_EQ(session.callerReceived.find("BYE"), std::string::npos);
    }
}

} // namespace
