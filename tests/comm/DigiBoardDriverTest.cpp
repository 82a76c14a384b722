// The DigiBoard path of the port layer at register level: what each
// operation loads into AH, AL, BX and DX for interrupt 14h, and what it
// makes of the answer, with the board text built from the 06h calls.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "comm/DigiBoardDriver.h"
#include "comm/PortLayer.h"
#include "comm/UartDriver.h"
#include "machine/Memory.h"
#include "runtime/DoorSession.h"
#include "tests/comm/ScriptedSerialInterrupt.h"
#include "tests/support/InProcessDoor.h"

using testing_support::ScriptedSerialInterrupt;

namespace {

constexpr uint16_t NameOffset = 0x5000;

// Each test scripts answers by function number, runs port operations, then checks the recorded
// calls and the registers they came with.
class DigiBoardDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old script is destroyed before the door boots again; a plain assignment would build
        // the new one while the old still existed. Tests that loop over cases call SetUp()
        // themselves to start each case afresh.
        int14.reset();
        testing_support::BootTestDoor();
        int14 = std::make_unique<ScriptedSerialInterrupt>();
    }

    // Answers of 06h: the name's bytes, version (BX, AX) or none, board
    // type or none.
    void driverInformation(const std::string& name, std::optional<std::pair<uint16_t, uint16_t>> version,
                           std::optional<uint8_t> board)
    {
        // No terminator is added, so a name that should end early must bring its own NUL.
        for (std::size_t i = 0; i < name.size(); ++i)
            *pc::MemoryAt(pc::ScratchSegment, static_cast<uint16_t>(NameOffset + i)) = static_cast<uint8_t>(name[i]);
        // The lambda holds copies of version and board because it runs later, when this function's
        // arguments are gone. AL picks the question: FFh for the name's address in ES:BX, 01h for
        // the version, 02h for the board type.
        int14->answers[0x06] = [version, board](pc::Registers& r) {
            if (r.al() == 0xFF) {
                r.es = pc::ScratchSegment;
                r.bx = NameOffset;
            } else if (r.al() == 0x01 && version) {
                r.bx = version->first;
                r.ax = version->second;
            } else if (r.al() == 0x02 && board) {
                r.ax = *board;
            } else {
                // AH = FFh stands for no answer. A version with AX = FE01h is still accepted,
                // since its high byte is FEh.
                r.setAh(0xFF);
            }
        };
    }

    // In AH, bit 01h means data waiting and 20h transmit ready; in AL, bit 80h is carrier.
    void statusAnswers(uint8_t ah, uint8_t al)
    {
        int14->answers[0x03] = [ah, al](pc::Registers& r) {
            r.setAh(ah);
            r.setAl(al);
        };
    }

    std::unique_ptr<ScriptedSerialInterrupt> int14;
};

// The name stops at its NUL or after seven characters, so LONGNAME9 gives LONGNAM. With a version,
// the board text stands directly before the number from AX: board 7 and FE01h (65025) give 765025.
// Without one, the board text follows the name and a space ends the line. Board types 1 to 5 have
// names, while 0 and 7 appear as numbers.
TEST_F(DigiBoardDriverTest, BoardTextFromNameVersionAndBoard)
{
    using Version = std::optional<std::pair<uint16_t, uint16_t>>;
    struct Case {
        std::string name;
        Version version;
        std::optional<uint8_t> board;
        std::string text;
    };
    const Case cases[] = {
        {std::string("XIDRV") + '\0', Version{{5, 12}}, 3, "XIDRV Version[5] : PC/Xe12"},
        {std::string("XIDRV") + '\0', std::nullopt, 3, "XIDRVPC/Xe "},
        {std::string("XIDRV") + '\0', Version{{65535, 0xFE01}}, 7, "XIDRV Version[65535] : 765025"},
        {std::string("LONGNAME9") + '\0', Version{{1, 0}}, std::nullopt, "LONGNAM Version[1] : 0"},
        {std::string("\0junk", 5), std::nullopt, std::nullopt, " "},
        {std::string("A") + '\0', std::nullopt, 1, "ACOM/Xi "},
        {std::string("A") + '\0', std::nullopt, 2, "AMC/Xi "},
        {std::string("A") + '\0', std::nullopt, 4, "APC/Xi "},
        {std::string("A") + '\0', std::nullopt, 5, "APC/Xm "},
        {std::string("A") + '\0', std::nullopt, 0, "A0 "},
    };
    for (const Case& c : cases) {
        SetUp();
        driverInformation(c.name, c.version, c.board);
        // The old content shows that the text is replaced, not appended to.
        std::string text = "old";
        PortSelectDigiBoard(text);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(PortDriverKind, PortDriver::DigiBoard);
        // This has to be an ASSERT, as the lines below index three calls.
        ASSERT_EQ(int14->functions(), (std::vector<uint8_t>{0x06, 0x06, 0x06}));
        EXPECT_EQ(int14->calls[0].in.al(), 0xFF);
        EXPECT_EQ(int14->calls[1].in.al(), 0x01);
        EXPECT_EQ(int14->calls[2].in.al(), 0x02);
        EXPECT_EQ(int14->calls[2].in.bx, 0);
        for (const auto& call : int14->calls)
            EXPECT_EQ(call.in.dx, 0) << "asked before the port is opened";
    }
}

TEST_F(DigiBoardDriverTest, OpenIsReadyUnlessFunction0ChAnswersFFh)
{
    // FEh is in the list to show that the whole byte must be FFh for the open to fail. The F4h
    // call follows 0Ch even then.
    for (uint8_t ah : {uint8_t{0x00}, uint8_t{0x0C}, uint8_t{0xFE}, uint8_t{0xFF}}) {
        SetUp();
        int14->answers[0x0C] = [ah](pc::Registers& r) { r.setAh(ah); };
        PortDriverKind = PortDriver::DigiBoard;
        // Set beforehand so that the check below proves the open clears it. Port 4 becomes 3 in
        // DigiPort and DX, which count from zero.
        DigiTransmitReady = true;
        PortOpen(4);
        EXPECT_EQ(PortReady, ah != 0xFF) << int(ah);
        EXPECT_FALSE(DigiTransmitReady);
        EXPECT_EQ(DigiPort, 3);
        ASSERT_EQ(int14->functions(), (std::vector<uint8_t>{0x0C, 0xF4}));
        EXPECT_EQ(int14->calls[1].in.al(), 0);
        EXPECT_EQ(int14->calls[0].in.dx, 3);
        EXPECT_EQ(int14->calls[1].in.dx, 3);
    }
}

TEST_F(DigiBoardDriverTest, SpeedFlushPurgeAndCloseCalls)
{
    // Setting the kind directly skips the select, so its 06h calls don't appear in the list.
    PortDriverKind = PortDriver::DigiBoard;
    DigiPort = 2;
    PortSetSpeed(115200);
    PortFlush();
    PortPurgeOutput();
    PortClose(3);
    ASSERT_EQ(int14->functions(), (std::vector<uint8_t>{0x09, 0x11, 0x11})) << "close makes no call";
    // AH holds the function number 09h, so only AL is compared.
    EXPECT_EQ(int14->calls[0].in.ax & 0x00FF, 0) << "no speed is passed";
    EXPECT_EQ(int14->calls[0].in.bx, 0);
    EXPECT_EQ(int14->calls[0].in.cx, 0);
    for (const auto& call : int14->calls)
        EXPECT_EQ(call.in.dx, 2);
}

TEST_F(DigiBoardDriverTest, SendWaitsForTheTransmitReadyBitAndTakesItFromTheAnswer)
{
    PortDriverKind = PortDriver::DigiBoard;
    DigiPort = 0;
    DigiTransmitReady = false;
    // The counter makes the first two answers 00h and the third 20h. It is not reset, so the later
    // send of 'l' finds the transmitter ready at its first question.
    int statusCalls = 0;
    // Not ready twice, then ready; carrier throughout.
    int14->answers[0x03] = [&statusCalls](pc::Registers& r) {
        r.setAh(++statusCalls < 3 ? 0x00 : 0x20);
        r.setAl(0x80);
    };
    int14->answers[0x01] = [](pc::Registers& r) { r.setAh(0x00); };   // holding register full after it
    PortSendChar('k');
    ASSERT_EQ(int14->functions(), (std::vector<uint8_t>{0x03, 0x03, 0x03, 0x01}));
    EXPECT_EQ(int14->calls[3].in.al(), 'k');
    EXPECT_FALSE(DigiTransmitReady);

    int14->calls.clear();
    // 60h contains the ready bit 20h, so this answer to the send itself sets DigiTransmitReady and
    // saves the next send its status call.
    int14->answers[0x01] = [](pc::Registers& r) { r.setAh(0x60); };
    PortSendChar('l');   // the status answers ready at once now
    EXPECT_EQ(int14->functions(), (std::vector<uint8_t>{0x03, 0x01}));
    EXPECT_TRUE(DigiTransmitReady);

    int14->calls.clear();
    PortSendChar('m');   // ready from the last send: no status call
    EXPECT_EQ(int14->functions(), (std::vector<uint8_t>{0x01}));
}

TEST_F(DigiBoardDriverTest, CarrierLostWhileWaitingDropsTheByte)
{
    PortDriverKind = PortDriver::DigiBoard;
    // With the flag set the byte would go out without a status call, and the loss of carrier would
    // not be noticed. Here one 03h answer without carrier ends the wait and 01h is never called.
    DigiTransmitReady = false;
    statusAnswers(0x00, 0x00);
    PortSendChar('x');
    EXPECT_EQ(int14->functions(), (std::vector<uint8_t>{0x03}));
}

TEST_F(DigiBoardDriverTest, CarrierAndWaitingBits)
{
    PortDriverKind = PortDriver::DigiBoard;
    statusAnswers(0x21, 0x80);
    EXPECT_TRUE(PortCharWaiting());
    // Cleared between the two calls so that a true value afterwards can only come from
    // PortCarrier().
    DigiTransmitReady = false;
    EXPECT_TRUE(PortCarrier());
    EXPECT_TRUE(DigiTransmitReady) << "the carrier test refreshes it";

    // The complements of the bits above: DEh is every bit except 01h and 20h, 7Fh every bit except
    // 80h. A driver testing a wrong or wider mask fails here.
    statusAnswers(0xDE, 0x7F);
    EXPECT_FALSE(PortCharWaiting());
    EXPECT_FALSE(PortCarrier());
    EXPECT_FALSE(DigiTransmitReady);
}

// The error mask is 8Eh, that is 80h, 08h, 04h and 02h. 71h shares no bit with it, so 'q' is
// delivered, while 08h alone turns the result into 0. The script puts 'q' in AL in every row, so a
// 0 comes from the driver's own decision.
TEST_F(DigiBoardDriverTest, AByteWithAnyErrorBitIsDropped)
{
    PortDriverKind = PortDriver::DigiBoard;
    DigiPort = 1;
    struct Case {
        uint8_t ah;
        uint8_t byte;
    };
    const Case cases[] = {
        {0x00, 'q'}, {0x80, 0}, {0x08, 0}, {0x04, 0}, {0x02, 0},
        {0x71, 'q'},   // none of 8Eh: data ready, break, holding and shift register empty
        {0x10, 'q'},
    };
    statusAnswers(0x01, 0x80);
    for (const Case& c : cases) {
        int14->calls.clear();
        int14->answers[0x02] = [c](pc::Registers& r) {
            r.setAh(c.ah);
            r.setAl('q');
        };
        EXPECT_EQ(PortReadChar(), c.byte) << std::hex << int(c.ah);
        ASSERT_EQ(int14->functions(), (std::vector<uint8_t>{0x03, 0x02}));
        EXPECT_EQ(int14->calls[1].in.dx, 1);
    }

    // The last row's 02h answer, a good 'q', is still in place, so a result of 0 shows that it was
    // not fetched.
    int14->calls.clear();
    statusAnswers(0x20, 0x80);
    EXPECT_EQ(PortReadChar(), 0);
    EXPECT_EQ(int14->functions(), (std::vector<uint8_t>{0x03})) << "02h only after data was reported";
}

} // namespace
