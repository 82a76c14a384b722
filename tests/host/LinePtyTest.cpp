/*
 * Runs a TermiosLine on a pseudo-terminal, with the test holding the master as the caller's side.
 * The fixture opens the line by path and gives up its own slave descriptor. The tests then check
 * raw transfer, how carrier follows the master being open, and which terminal modes remain once
 * the line is destroyed. The last test works without the fixture, because it has to set the modes
 * before the line opens and read them afterwards.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

#include "host/TermiosLine.h"
#include "tests/host/LineTestSupport.h"
#include "tests/support/TestPty.h"

using namespace line_test;

namespace {

class LinePtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_THROW(pty.emplace());
        path = pty->path();
        // From here the test owns the master: TearDown closes it, unless a test has done so and
        // set it to -1.
        master = pty->takeMaster();
        std::string problem;
        line = host::TermiosLine::Open(path, problem);
        ASSERT_TRUE(line) << problem;
        pty->closeSlave();   // the line holds its own
    }
    void TearDown() override
    {
        // The line goes first, so that it gives the modes back while the master is still open,
        // except where a test has closed it.
        line.reset();
        if (master >= 0)
            ::close(master);
    }

    std::optional<testing_support::TestPty> pty;
    int master = -1;
    std::string path;
    std::unique_ptr<host::TermiosLine> line;
};

TEST_F(LinePtyTest, EveryByteCrossesUntouchedBothWays)
{
    // The bytes added at the end are those a cooked terminal would act on: line ends, Ctrl-C,
    // Ctrl-Z, and the XON and XOFF of flow control.
    std::string bytes = everyByte() + "\r\n\x03\x1a\x11\x13";
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(receiveBytes(*line, bytes.size()), bytes);
    sendAll(*line, bytes);
    EXPECT_EQ(readBytes(master, bytes.size()), bytes) << "raw: no echo, no line-end translation";
}

TEST_F(LinePtyTest, APtyHasNoModemLinesCarrierIsTheOtherSideOpen)
{
    EXPECT_FALSE(line->hasModemLines());
    EXPECT_EQ(line->modemLines(), (host::ModemLines{true, true, true, false}));
    line->setFraming(host::LineFraming{2400, 7, 'E', 1});   // taken without complaint
    ::write(master, "bye", 3);
    EXPECT_EQ(receiveBytes(*line, 3), "bye");
    EXPECT_TRUE(line->modemLines().carrier);
    ::close(master);
    // Without this TearDown would close the same number again, which by then could belong to
    // another descriptor.
    master = -1;
    // The hang-up shows when the line is read, so the wait is given a receive to carry out as well
    // as the condition to check.
    EXPECT_TRUE(waitUntil([&] { return !line->modemLines().carrier; },
                          [&] {
                              uint8_t buffer[8];
                              line->receive(buffer, sizeof buffer);
                          }));
    EXPECT_EQ(line->inputDescriptor(), -1) << "nothing left to wake an idle wait for";
    EXPECT_TRUE(line->send('x')) << "output to a hung-up line is dropped, not held";
}

TEST_F(LinePtyTest, TheTerminalGetsItsModesBack)
{
    termios before{};
    // Opened before the line goes, so that a slave descriptor outlives it and the modes can still
    // be read. O_NOCTTY keeps the pty from becoming the test's controlling terminal.
    int probe = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    line.reset();
    // Despite its name, this holds the modes found after the line was destroyed.
    ASSERT_EQ(::tcgetattr(probe, &before), 0);
    EXPECT_TRUE(before.c_lflag & ICANON) << "cooked again";
    EXPECT_TRUE(before.c_lflag & ECHO);
    ::close(probe);
}

} // namespace

// HUPCL would drop DTR when the door's descriptor closes, hanging up the
// caller the BBS takes back: the door's rules clear it, while the line is
// the door's and in the modes it gives back, opened by path or adopted.
TEST(LinePtyHangUpTest, ClosingTheLineNeverHangsUpTheCaller)
{
    for (bool adopted : {false, true}) {
        SCOPED_TRACE(adopted ? "adopted descriptor" : "opened by path");
        testing_support::TestPty pty;
        termios modes = pty.modes();
        // HUPCL is switched on first, so that finding it off later is the line's doing. ICANON and
        // ECHO are set as well, to show that the other modes are restored and not merely left raw.
        modes.c_cflag |= HUPCL;
        modes.c_lflag |= ICANON | ECHO;
        ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &modes), 0);
        std::string problem;
        // The adopted case works on a duplicate that the test closes itself after the line is
        // gone; the pty's own slave stays open for reading the modes.
        int adoptedDescriptor = adopted ? ::dup(pty.slave()) : -1;
        std::unique_ptr<host::TermiosLine> line = adopted ? host::TermiosLine::Adopt(adoptedDescriptor, problem)
                                                          : host::TermiosLine::Open(pty.path(), problem);
        ASSERT_TRUE(line) << problem;
        EXPECT_EQ(pty.modes().c_cflag & HUPCL, 0u) << "HUPCL while the door holds the line";
        line.reset();
        if (adoptedDescriptor >= 0)
            ::close(adoptedDescriptor);
        termios after = pty.modes();
        EXPECT_EQ(after.c_cflag & HUPCL, 0u) << "HUPCL left on: the close hangs up the caller";
        EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO)) << "the other modes come back";
    }
}
