// The FOSSIL path of the port layer at register level: what each operation
// loads into AH, AL, BX, CX, DX, ES:DI for interrupt 14h, and what it makes
// of the answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/FossilDriver.h"
#include "comm/PortLayer.h"
#include "comm/UartDriver.h"
#include "machine/Memory.h"
#include "runtime/DoorSession.h"
#include "tests/comm/ScriptedSerialInterrupt.h"
#include "tests/support/InProcessDoor.h"

using testing_support::ScriptedSerialInterrupt;

namespace {

constexpr uint16_t TextSegment = 0x9000;   // the scratch segment, where a driver's text may live
constexpr uint16_t TextOffset = 0x4000;

// The tests look at both sides of interrupt 14h: the registers each port operation passes in, and
// the state it derives from the scripted answer.
class FossilDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Destroyed before the boot so that the old script and the new one never exist together,
        // also when a test calls SetUp() again for its next case.
        int14.reset();
        testing_support::BootTestDoor();
        int14 = std::make_unique<ScriptedSerialInterrupt>();
    }

    // A driver that answers 1Bh with a record naming the given bytes.
    void driverNamed(const std::string& bytes)
    {
        // The bytes are stored as given, without a NUL added, so a test can also offer a name that
        // has no end of its own.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            *pc::MemoryAt(TextSegment, static_cast<uint16_t>(TextOffset + i)) = static_cast<uint8_t>(bytes[i]);
        int14->answers[0x1B] = [](pc::Registers& r) {
            // The record goes where the caller's ES:DI points. Bytes 4 to 7 are a far pointer to
            // the name, offset first and low byte first: 9000:4000 is stored as 00 40 00 90.
            uint8_t* record = pc::MemoryAt(r.es, r.di);
            record[0] = 19;
            record[2] = 5;
            record[4] = TextOffset & 0xFF;
            record[5] = TextOffset >> 8;
            record[6] = TextSegment & 0xFF;
            record[7] = TextSegment >> 8;
            r.ax = 19;
        };
    }

    // The port layer looks at bit 01h of AH for waiting data and at bit 80h of AL for carrier.
    void status(uint8_t ah, uint8_t al)
    {
        int14->answers[0x03] = [ah, al](pc::Registers& r) {
            r.setAh(ah);
            r.setAl(al);
        };
    }

    // Checks that the function was the single call since the last clear and returns its registers.
    // The reference points into int14->calls, so it must not be used after a clear or another
    // SetUp(). With no call recorded, at(0) throws.
    const pc::Registers& only(uint8_t function)
    {
        EXPECT_EQ(int14->functions(), std::vector<uint8_t>{function});
        return int14->calls.at(0).in;
    }

    std::unique_ptr<ScriptedSerialInterrupt> int14;
};

TEST_F(FossilDriverTest, OpenDeinitialisesThenInitialisesAndIsReadyOnlyOnTheSignature)
{
    struct Case {
        uint16_t answer;
        bool ready;
    };
    // 1955h differs from the signature 1954h by one bit, which shows that the whole word is
    // compared.
    for (Case c : {Case{0x1954, true}, Case{0x0400, false}, Case{0x1955, false}, Case{0x0000, false}}) {
        SetUp();
        int14->answers[0x04] = [c](pc::Registers& r) { r.ax = c.answer; };
        std::string name;
        PortSelectFossil(name);
        // Drops the 1Bh call made by the select, leaving just what the open does: 05h first, then
        // 04h. Both get port 3 as 2 in DX.
        int14->calls.clear();
        PortOpen(3);
        EXPECT_EQ(PortReady, c.ready) << std::hex << c.answer;
        EXPECT_EQ(FossilPort, 2);
        ASSERT_EQ(int14->functions(), (std::vector<uint8_t>{0x05, 0x04}));
        EXPECT_EQ(int14->calls[0].in.dx, 2);
        EXPECT_EQ(int14->calls[1].in.dx, 2);
        EXPECT_EQ(int14->calls[1].in.bx, 0) << "no break-flag address";
    }
}

// The port is passed less one, so 0 wraps round to FFFFh in the 16-bit DX. Call 1 is the 04h
// initialise, after the 05h.
TEST_F(FossilDriverTest, PortZeroAsksTheDriverForPortFFFFh)
{
    int14->answers[0x04] = [](pc::Registers& r) { r.ax = 0x1954; };
    std::string name;
    PortSelectFossil(name);
    int14->calls.clear();
    PortOpen(0);
    EXPECT_TRUE(PortReady) << "whatever the driver answers";
    EXPECT_EQ(int14->calls.at(1).in.dx, 0xFFFF);
}

TEST_F(FossilDriverTest, ExtendedOpenPurgesBothBuffersAndAsksNothingElse)
{
    // Has to be set before the open, which then makes the calls 09h and 0Ah in place of 05h and
    // 04h and needs no signature to be ready.
    DoorSession.ExtendedFossil = true;
    std::string name;
    PortSelectFossil(name);
    int14->calls.clear();
    PortOpen(2);   // nothing answers: still ready
    EXPECT_TRUE(PortReady);
    ASSERT_EQ(int14->functions(), (std::vector<uint8_t>{0x09, 0x0A}));
    EXPECT_EQ(int14->calls[0].in.dx, 1);
    EXPECT_EQ(int14->calls[1].in.dx, 1);

    int14->calls.clear();
    PortSetSpeed(38400);
    EXPECT_TRUE(int14->calls.empty()) << "the rate stays as the BBS set it";
}

// The low five bits of each line code are 03h; the rate is in the top three. Above 9600, a speed
// between two steps takes the code of the next step up: 9601 gets 03h like 19200, and 76801 gets
// 83h like 115200. Zero, negative speeds and 110 also get 03h. For BNU, 57600 has the same code
// 63h as 600, and the marker in BX and CX tells them apart from 38401 upwards.
TEST_F(FossilDriverTest, LineCodesOfBothSpeedTables)
{
    struct Case {
        int32_t bps;
        bool bnu;
        uint8_t lineCode;
        bool marker;
    };
    const Case cases[] = {
        // ordinary driver
        {9600, false, 0xE3, false},   {14400, false, 0x03, false},  {19200, false, 0x03, false},
        {28800, false, 0x23, false},  {38400, false, 0x23, false},  {57600, false, 0x43, false},
        {115200, false, 0x83, false}, {110, false, 0x03, false},    {0, false, 0x03, false},
        {300, false, 0x43, false},    {600, false, 0x63, false},    {1200, false, 0x83, false},
        {2400, false, 0xA3, false},   {4800, false, 0xC3, false},   {9601, false, 0x03, false},
        {38401, false, 0x43, false},  {57601, false, 0x63, false},  {76800, false, 0x63, false},
        {76801, false, 0x83, false},  {-1, false, 0x03, false},
        // BNU driver
        {9600, true, 0xE3, false},    {14400, true, 0x03, false},   {19200, true, 0x03, false},
        {28800, true, 0x23, false},   {38400, true, 0x23, false},   {57600, true, 0x63, true},
        {115200, true, 0x83, true},   {110, true, 0x03, false},     {0, true, 0x03, false},
        {300, true, 0x43, false},     {600, true, 0x63, false},     {1200, true, 0x83, false},
        {2400, true, 0xA3, false},    {4800, true, 0xC3, false},    {38401, true, 0x63, true},
        {57601, true, 0x83, true},    {76800, true, 0x83, true},    {-1, true, 0x03, false},
    };
    for (const Case& c : cases) {
        // only() expects a single call, so the previous row's must go first.
        int14->calls.clear();
        FossilPort = 1;
        // Called directly with the BNU flag, so both tables can be tested without a driver name
        // being selected.
        FossilSetSpeed(c.bps, c.bnu);
        const pc::Registers& in = only(0x00);
        SCOPED_TRACE(std::to_string(c.bps) + (c.bnu ? " BNU" : " ordinary"));
        EXPECT_EQ(in.al(), c.lineCode);
        EXPECT_EQ(in.dx, 1);
        EXPECT_EQ(in.bx, c.marker ? 0x69DC : 0);
        EXPECT_EQ(in.cx, c.marker ? 0x69DC : 0);
    }
}

TEST_F(FossilDriverTest, TheSpeedCallFollowsTheDriversName)
{
    int14->answers[0x04] = [](pc::Registers& r) { r.ax = 0x1954; };
    // The mixed case shows that BNU is found whatever its capitals. The flag then shows in the
    // speed call: 57600 is sent as 63h with the marker, where an ordinary driver gets 43h without
    // it.
    driverNamed(std::string("bNu 1.70 beta") + '\0');
    std::string name;
    PortSelectFossil(name);
    EXPECT_EQ(name, "bNu 1.70 beta");
    EXPECT_TRUE(BnuFossil);
    PortOpen(1);
    int14->calls.clear();
    PortSetSpeed(57600);
    EXPECT_EQ(int14->calls.at(0).in.al(), 0x63);
    EXPECT_EQ(int14->calls.at(0).in.bx, 0x69DC);

    // This name has no BNU in it, so the flag can only be left over from the first select.
    driverNamed(std::string("X-PORT 2.0") + '\0');
    PortSelectFossil(name);
    EXPECT_EQ(name, "X-PORT 2.0");
    EXPECT_TRUE(BnuFossil) << "never reset once seen";
}

// The search for BNU covers the name after it is cut. Sixty dashes and "BNU" come to 63
// characters; the cut at 61 keeps just the "B", so the driver counts as ordinary. Text behind a
// NUL is ignored in the same way.
TEST_F(FossilDriverTest, NameComesFromTheRecordsPointerWithAtMost61Characters)
{
    struct Case {
        std::string bytes;
        std::string name;
        bool bnu;
    };
    // Has no NUL, so nothing but the limit of 61 ends the name.
    const std::string seventy(70, 'N');
    const Case cases[] = {
        {std::string("X00 FOSSIL driver") + '\0' + "BNU", "X00 FOSSIL driver", false},
        {seventy, std::string(61, 'N'), false},
        {std::string(60, '-') + "BNU" + '\0', std::string(60, '-') + "B", false},   // BNU beyond the 61st
        {std::string("\0BNU", 4), "", false},
        {std::string("xxbnuxx") + '\0', "xxbnuxx", true},
    };
    for (const Case& c : cases) {
        SetUp();
        driverNamed(c.bytes);
        std::string name = "old";
        PortSelectFossil(name);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(BnuFossil, c.bnu) << c.name;
        EXPECT_EQ(PortDriverKind, PortDriver::Fossil);
        const pc::Registers& in = only(0x1B);
        // CX gives the size of the record and ES:DI the place where the driver is to write it.
        EXPECT_EQ(in.cx, 19);
        EXPECT_EQ(in.dx, 0) << "asked before the port is opened";
        EXPECT_EQ(in.es, pc::ScratchSegment);
        EXPECT_EQ(in.di, FossilInfoRecordOffset);
    }
}

TEST_F(FossilDriverTest, ADriverThatFillsNoRecordGivesAnEmptyName)
{
    // A stale record from an earlier call must not be taken for an answer.
    driverNamed(std::string("OLD DRIVER") + '\0');
    std::string name;
    PortSelectFossil(name);
    // With the script gone, the second 1Bh call writes nothing, while the first record and its
    // text are still in memory and name still holds OLD DRIVER. Both must be cleared for the
    // result to be empty.
    int14->answers.erase(0x1B);
    PortSelectFossil(name);
    EXPECT_EQ(name, "");
}

TEST_F(FossilDriverTest, StatusBitsForWaitingCarrierAndRead)
{
    PortDriverKind = PortDriver::Fossil;
    FossilPort = 3;
    // A character is on offer from the start, so the 0 read below comes from the status answer and
    // not from an empty driver.
    int14->answers[0x02] = [](pc::Registers& r) { r.ax = 0x0041; };

    // Bit 08h of AL is set here and in the next status too; just 80h differs, so that bit alone
    // decides the carrier.
    status(0x60, 0x88);   // no data, carrier
    EXPECT_FALSE(PortCharWaiting());
    EXPECT_TRUE(PortCarrier());
    EXPECT_EQ(PortReadChar(), 0);
    EXPECT_EQ(int14->functions(), (std::vector<uint8_t>{0x03, 0x03, 0x03})) << "02h is never asked without data";

    int14->calls.clear();
    status(0x01, 0x08);   // data, no carrier
    EXPECT_TRUE(PortCharWaiting());
    EXPECT_FALSE(PortCarrier());
    EXPECT_EQ(PortReadChar(), 'A');
    // Each operation asks 03h afresh, and the read adds 02h once data is reported.
    EXPECT_EQ(int14->functions(), (std::vector<uint8_t>{0x03, 0x03, 0x03, 0x02}));
    for (const auto& call : int14->calls)
        EXPECT_EQ(call.in.dx, 3);

    // FEh and 7Fh leave out just the two tested bits, so a mask that is too wide would be noticed.
    status(0xFE, 0x7F);   // every other bit: neither
    EXPECT_FALSE(PortCharWaiting());
    EXPECT_FALSE(PortCarrier());
}

TEST_F(FossilDriverTest, SendFlushPurgeAndCloseAreOneCallEach)
{
    PortDriverKind = PortDriver::Fossil;
    FossilPort = 1;
    struct Case {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*operation)();
        uint8_t function;
    };
    const Case cases[] = {
        {[] { PortSendChar(0xE9); }, 0x01},
        {[] { PortFlush(); }, 0x08},
        {[] { PortPurgeOutput(); }, 0x09},
        {[] { PortClose(2); }, 0x05},
    };
    for (const Case& c : cases) {
        int14->calls.clear();
        c.operation();
        // Sending fails here if it asks for the status first, since a second call breaks the check
        // for a single one.
        const pc::Registers& in = only(c.function);
        EXPECT_EQ(in.dx, 1);
        // The other operations pass no byte to compare. E9h is above 7Fh, so a send that kept just
        // seven bits would give 69h and fail.
        if (c.function == 0x01) {
            EXPECT_EQ(in.al(), 0xE9);
        }
    }
}

} // namespace
