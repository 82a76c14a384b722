// Interrupt 14h of the virtual PC: the BIOS serial service and the FOSSIL
// and DigiBoard adapters in front of it, over a COM port plugged into a
// line in memory; and their settings.
#include <gtest/gtest.h>

#include <string>

#include "dos/DosProcess.h"
#include "machine/Interrupts.h"
#include "machine/Memory.h"
#include "dos/Int14Chain.h"
#include "machine/DefinedPoints.h"
#include "tests/support/MemorySerialLine.h"
#include "tests/support/TestMachine.h"

using testing_support::MemorySerialLine;

namespace {

// Makes one call with fresh registers, so nothing from an earlier call leaks into the next. The
// function goes in AH, its argument in AL, and the port in DX counted from 0, so DX 0 is COM1. The
// registers come back as the handler left them.
pc::Registers int14(uint8_t ah, uint16_t dx, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0)
{
    pc::Registers r;
    r.setAh(ah);
    r.setAl(al);
    r.dx = dx;
    r.bx = bx;
    r.cx = cx;
    pc::Intr(0x14, r);
    return r;
}

// Reads up to the first zero byte. The cast keeps the offset to 16 bits, so it wraps within the
// segment as an 8086 address would. There is no length limit: the text must be terminated.
std::string textAt(uint16_t segment, uint16_t offset)
{
    std::string text;
    while (uint8_t c = *pc::MemoryAt(segment, static_cast<uint16_t>(offset + text.size())))
        text.push_back(static_cast<char>(c));
    return text;
}

class ResidentSerialDriversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        line = testing_support::PlugMemoryLine();
    }

    MemorySerialLine* line = nullptr;
};

TEST_F(ResidentSerialDriversTest, TheFossilAnswersItsSignatureAndDescribesItself)
{
    EXPECT_EQ(int14(0x04, 0).ax, 0x1954);
    EXPECT_TRUE(line->dataTerminalReady) << "initialising raises DTR";
    EXPECT_TRUE(line->requestToSend);

    // Built by hand because int14() cannot set ES and DI, which say where the record is to be
    // written.
    pc::Registers r;
    r.setAh(0x1B);
    r.cx = 19;
    r.es = pc::ScratchSegment;
    r.di = 0x0100;
    r.dx = 7;   // the record does not depend on the port
    pc::Intr(0x14, r);
    EXPECT_EQ(r.ax, 19);
    const uint8_t* record = pc::MemoryAt(pc::ScratchSegment, 0x0100);
    EXPECT_EQ(record[0] | record[1] << 8, 19);
    EXPECT_EQ(record[2], 5) << "revision 5 functions";
    // The record is little-endian: its size at 0, the revision at 2, and at 4 a far pointer to the
    // identification, offset first and segment after it.
    uint16_t offset = static_cast<uint16_t>(record[4] | record[5] << 8);
    uint16_t segment = static_cast<uint16_t>(record[6] | record[7] << 8);
    EXPECT_EQ(textAt(segment, offset), dos::DefaultFossilIdentification);

    // The first call left its result, 19, in AX, so the function number has to be set again; ES
    // still holds the scratch segment.
    r.setAh(0x1B);
    r.cx = 4;   // asks for less: gets less
    r.di = 0x0200;
    pc::Intr(0x14, r);
    EXPECT_EQ(r.ax, 4);
    // Byte 4 would be the start of the far pointer. Finding it zero in the new buffer shows that
    // the copy stopped after four bytes.
    EXPECT_EQ(*pc::MemoryAt(pc::ScratchSegment, 0x0204), 0);
}

TEST_F(ResidentSerialDriversTest, TheFossilMovesBytesAndReportsTheLine)
{
    int14(0x04, 0);
    for (char c : std::string("hi\xff"))
        int14(0x01, 0, static_cast<uint8_t>(c));
    // Function 08h flushes the output, so the bytes must have reached the line before they are
    // compared. The last one, FFh, shows that all eight bits get through.
    int14(0x08, 0);
    EXPECT_EQ(line->delivered, "hi\xff");

    pc::Registers status = int14(0x03, 0);
    EXPECT_EQ(status.ah() & 0x01, 0);
    EXPECT_EQ(status.ah() & 0x60, 0x60) << "room and nothing left to send";
    EXPECT_EQ(status.al() & 0x88, 0x88) << "carrier, and bit 3 always set";

    line->type("ab");
    // Typed bytes reach the port when the service points run; without this the status call could
    // still report nothing received.
    pc::RunServicePoints();
    EXPECT_EQ(int14(0x03, 0).ah() & 0x01, 0x01);
    EXPECT_EQ(int14(0x02, 0).ax, 'a');
    EXPECT_EQ(int14(0x02, 0).ax, 'b');
    EXPECT_EQ(int14(0x03, 0).ah() & 0x01, 0);

    line->type("old input");
    pc::RunServicePoints();
    int14(0x0A, 0);
    EXPECT_EQ(int14(0x03, 0).ah() & 0x01, 0) << "purged";
    EXPECT_EQ(line->unreadInput(), 0u);

    line->setCarrier(false);
    EXPECT_EQ(int14(0x03, 0).al() & 0x80, 0);
    EXPECT_EQ(int14(0x02, 0).ax, 0) << "no byte and no caller: no wait";
}

TEST_F(ResidentSerialDriversTest, LineCodesSetRateAndFraming)
{
    // The code packs the rate in its top three bits, then two bits of parity, one for stop bits
    // and two for the length. DFh is 110 11 1 11: 4800, even parity, two stop bits, eight data
    // bits. EBh is 111 01 0 11: 9600, odd, one stop bit, eight data bits.
    struct Case {
        const char* identification;
        uint8_t code;
        bool marker;
        uint32_t bps;
        char parity;
        uint8_t stopBits;
    };
    const Case cases[] = {
        {"", 0xE3, false, 9600, 'N', 1},        {"", 0x03, false, 19200, 'N', 1},
        {"", 0x23, false, 38400, 'N', 1},       {"", 0x43, false, 57600, 'N', 1},
        {"", 0x63, false, 57600, 'N', 1},       // 76800 is no rate of the chip
        {"", 0x83, false, 115200, 'N', 1},      {"", 0xA3, true, 2400, 'N', 1},
        {"", 0xDF, false, 4800, 'E', 2},        {"", 0xEB, false, 9600, 'O', 1},
        {"BNU 1.70", 0x43, false, 300, 'N', 1}, {"BNU 1.70", 0x63, false, 600, 'N', 1},
        {"BNU 1.70", 0x83, false, 1200, 'N', 1}, {"bnu", 0x63, true, 57600, 'N', 1},
        {"bnu", 0x83, true, 115200, 'N', 1},    {"bnu", 0x03, true, 19200, 'N', 1},
    };
    for (const Case& c : cases) {
        // Each case gets a newly booted machine and a new line, so a rate set by one case can't
        // pass for the result of the next.
        SetUp();
        if (*c.identification)
            pc::SetTestEnvironment("KESTRIVA_FOSSIL_ID", c.identification);
        // The marker is passed in both BX and CX. Under a BNU identification it decides how the
        // low rate codes are read: 63h gives 600 without it and 57600 with it. Under the default
        // identification the high rates need no marker.
        uint16_t marker = c.marker ? 0x69DC : 0;
        int14(0x00, 0, c.code, marker, marker);
        SCOPED_TRACE(std::string(c.identification) + " code " + std::to_string(c.code));
        EXPECT_EQ(line->framing.bitsPerSecond, c.bps);
        EXPECT_EQ(line->framing.dataBits, 8);
        EXPECT_EQ(line->framing.parity, c.parity);
        EXPECT_EQ(line->framing.stopBits, c.stopBits);
    }
}

TEST_F(ResidentSerialDriversTest, PortsNotServedGoToTheBiosBelow)
{
    // Ports may be written as a number or a COM name. COM1 is left out on purpose, while COM2 is
    // listed but its setting names a path that does not exist, so the two are refused for
    // different reasons.
    pc::SetTestEnvironment("KESTRIVA_FOSSIL", "2,com4");
    pc::SetTestEnvironment("KESTRIVA_COM2", "/nonexistent/modem");
    EXPECT_NE(int14(0x04, 0).ax, 0x1954) << "COM1 is not the FOSSIL's";
    EXPECT_NE(int14(0x04, 1).ax, 0x1954) << "COM2 has no line";
    EXPECT_NE(int14(0x04, 0xFFFF).ax, 0x1954);
    EXPECT_EQ(int14(0x04, 0).ah(), 0xFF) << "the BIOS has no function 04h";

    // The BIOS itself serves COM1, and nothing for the port without a line.
    EXPECT_EQ(int14(0x00, 0, 0xA3).ah() & 0x60, 0x60);
    // A3h is 101 00 0 11, which is 2400 in the BIOS's own rate table.
    EXPECT_EQ(line->framing.bitsPerSecond, 2400u);
    EXPECT_EQ(int14(0x01, 0, 'z').ah() & 0x80, 0);
    // The byte is accepted by the BIOS call but needs the machine to run on before it shows up at
    // the line.
    pc::IdleWait(0);
    EXPECT_EQ(line->delivered, "z");
    EXPECT_EQ(int14(0x03, 1).ah(), 0x80);
    EXPECT_EQ(int14(0x02, 0).ah() & 0x80, 0x80) << "nothing received within the time-out";
}

TEST_F(ResidentSerialDriversTest, TheDigiBoardServesItsCallsInFrontOfTheFossil)
{
    pc::SetTestEnvironment("KESTRIVA_DIGI", "present");
    pc::SetTestEnvironment("KESTRIVA_DIGI_NAME", "MYDIGI");
    pc::SetTestEnvironment("KESTRIVA_DIGI_VERSION", "3:21");
    pc::SetTestEnvironment("KESTRIVA_DIGI_BOARD", "5");
    pc::Registers name = int14(0x06, 0, 0xFF);
    EXPECT_EQ(textAt(name.es, name.bx), "MYDIGI");
    pc::Registers version = int14(0x06, 0, 0x01);
    // The version "3:21" is split at the colon, the first number going to BX and the second to AX.
    EXPECT_EQ(version.bx, 3);
    EXPECT_EQ(version.ax, 21);
    pc::Registers board = int14(0x06, 0, 0x02);
    EXPECT_EQ(board.ah(), 0);
    EXPECT_EQ(board.al(), 5);

    EXPECT_NE(int14(0x0C, 0).ah(), 0xFF);
    EXPECT_TRUE(line->dataTerminalReady);
    int14(0xF4, 0);
    int14(0x09, 0);
    // The count runs from the start of the test, so it also shows that 0Ch and F4h left the
    // framing alone.
    EXPECT_EQ(line->framingChanges, 0) << "09h keeps the line's rate";
    EXPECT_EQ(int14(0x01, 0, 'd').ah() & 0x20, 0x20);
    int14(0x11, 0);
    EXPECT_EQ(line->delivered, "d");
    EXPECT_EQ(int14(0x02, 0).ah() & 0x80, 0x80) << "nothing waiting: time-out at once";
    line->type("e");
    pc::RunServicePoints();
    pc::Registers received = int14(0x02, 0);
    // The mask 8Eh picks the time-out bit and the framing, parity and overrun errors. The other
    // status bits are left open.
    EXPECT_EQ(received.ah() & 0x8E, 0);
    EXPECT_EQ(received.al(), 'e');

    // Function 04h means something only to the FOSSIL, so its signature shows that the call was
    // passed down the chain.
    EXPECT_EQ(int14(0x04, 0).ax, 0x1954) << "what the DigiBoard does not have goes to the FOSSIL";
    EXPECT_EQ(int14(0x0C, 5).ah(), 0xFF) << "no such port";
}

TEST_F(ResidentSerialDriversTest, ADigiBoardWithoutVersionOrBoardAnswersFFh)
{
    // With the FOSSIL off, a call the DigiBoard doesn't have falls through to the BIOS, which
    // answers FFh in AH.
    pc::SetTestEnvironment("KESTRIVA_FOSSIL", "none");
    pc::SetTestEnvironment("KESTRIVA_DIGI", "1");
    pc::SetTestEnvironment("KESTRIVA_DIGI_VERSION", "none");
    // "none" is accepted in either case, and switches off just that one answer: the name query
    // below still works.
    pc::SetTestEnvironment("KESTRIVA_DIGI_BOARD", "NONE");
    EXPECT_EQ(int14(0x06, 0, 0x01).ah(), 0xFF);
    EXPECT_EQ(int14(0x06, 0, 0x02).ah(), 0xFF);
    pc::Registers name = int14(0x06, 0, 0xFF);
    EXPECT_EQ(textAt(name.es, name.bx), dos::DefaultDigiBoardName);
    EXPECT_EQ(int14(0x1B, 0).ah(), 0xFF) << "no FOSSIL loaded";
}

TEST_F(ResidentSerialDriversTest, SettingsThatCannotBeReadAreReportedAndTheirDefaultsTaken)
{
    // Each value breaks one rule: an unknown word, a number out of range, an empty or bad list
    // entry, a wrong separator. 65280 is FF00h, so as a version in AX it would put FFh in AH, the
    // same answer as having no version.
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"KESTRIVA_FOSSIL", "yes"},       {"KESTRIVA_FOSSIL", "5"},          {"KESTRIVA_FOSSIL", "1,,x"},
        {"KESTRIVA_DIGI", "presnt"},      {"KESTRIVA_DIGI_VERSION", "1.2"},  {"KESTRIVA_DIGI_VERSION", "1:65280"},
        {"KESTRIVA_DIGI_VERSION", "x:1"}, {"KESTRIVA_DIGI_BOARD", "256"},    {"KESTRIVA_DIGI_BOARD", "-1"},
    };
    for (const Case& c : cases) {
        pc::ClearTestEnvironment();
        // The version and board type matter only when the DigiBoard is loaded, so it is switched
        // on for them. The cases about KESTRIVA_DIGI itself must not be given a good value first.
        if (std::string(c.name) != "KESTRIVA_DIGI")
            pc::SetTestEnvironment("KESTRIVA_DIGI", "present");
        pc::SetTestEnvironment(c.name, c.value);
        std::vector<std::string> problems;
        dos::ResidentDriverSettings settings = dos::ReadResidentDriverSettings(problems);
        // Exactly one problem is expected, so a bad value is neither reported twice nor allowed to
        // spoil the reading of other settings.
        ASSERT_EQ(problems.size(), 1u) << c.name << "=" << c.value;
        EXPECT_NE(problems[0].find(std::string(c.name) + "=" + c.value), std::string::npos) << problems[0];
        ASSERT_TRUE(settings.fossil.has_value());
        EXPECT_EQ(settings.fossil->ports, (std::array<bool, 4>{true, true, true, true}));
        // The default for this setting is no DigiBoard at all, so there is no version or board
        // type left to compare.
        if (std::string(c.name) == "KESTRIVA_DIGI") {
            EXPECT_FALSE(settings.digiBoard.has_value());
            continue;
        }
        ASSERT_TRUE(settings.digiBoard.has_value());
        EXPECT_EQ(settings.digiBoard->version->bx, dos::DefaultDigiBoardVersion.bx);
        EXPECT_EQ(settings.digiBoard->boardType, dos::DefaultDigiBoardType);
    }

    pc::ClearTestEnvironment();
    pc::SetTestEnvironment("KESTRIVA_FOSSIL", " com3 , 1 ");
    std::vector<std::string> problems;
    dos::ResidentDriverSettings settings = dos::ReadResidentDriverSettings(problems);
    EXPECT_TRUE(problems.empty());
    // Spaces and order in the list don't matter. Index 0 is COM1, so "com3" and "1" set the
    // elements 2 and 0.
    EXPECT_EQ(settings.fossil->ports, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_FALSE(settings.digiBoard.has_value()) << "not loaded unless asked for";
}

} // namespace
