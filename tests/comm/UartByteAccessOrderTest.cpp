// The order of one byte's port accesses, register by register, through the
// real chip, the real interrupt controllers and the internal driver: what
// the driver reads and writes, and where its interrupt handler runs among
// those accesses. However the defined points decide what to serve, a byte
// sent or received must take exactly this path.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "comm/UartDriver.h"
#include "machine/Interrupts.h"
#include "machine/IoBus.h"
#include "tests/support/MemorySerialLine.h"
#include "tests/support/TestMachine.h"

namespace {

constexpr uint16_t Com1 = 0x3F8;
constexpr uint8_t Com1Vector = 0x0C;   // IRQ 4

std::vector<std::string> accesses;

// Stands on the bus in front of COM1's chip and the interrupt controllers,
// passing every access on and noting it.
class RecordingBus : public pc::IoDevice {
public:
    RecordingBus() : chip_(pc::DeviceFor(Com1)), controllers_(pc::DeviceFor(0x20))
    {
        pc::DetachIoDevice(chip_);
        pc::DetachIoDevice(controllers_);
        pc::AttachIoDevice(this);
    }
    ~RecordingBus() override
    {
        pc::DetachIoDevice(this);
        pc::AttachIoDevice(controllers_);
        pc::AttachIoDevice(chip_);
    }
    RecordingBus(const RecordingBus&) = delete;
    RecordingBus& operator=(const RecordingBus&) = delete;

    bool claims(uint16_t port) const override { return chip_->claims(port) || controllers_->claims(port); }

    uint8_t read(uint16_t port) override
    {
        uint8_t value = deviceOf(port)->read(port);
        note("read", port, value);
        return value;
    }

    void write(uint16_t port, uint8_t value) override
    {
        note("write", port, value);
        deviceOf(port)->write(port, value);
    }

private:
    pc::IoDevice* deviceOf(uint16_t port) const { return chip_->claims(port) ? chip_ : controllers_; }

    static std::string nameOf(uint16_t port)
    {
        static const char* const chipRegisters[] = {"RBR/THR", "IER", "IIR", "LCR", "MCR", "LSR", "MSR", "SCR"};
        if (port >= Com1 && port < Com1 + 8)
            return chipRegisters[port - Com1];
        switch (port) {
        case 0x20: return "PIC1.command";
        case 0x21: return "PIC1.mask";
        case 0xA0: return "PIC2.command";
        default: return "PIC2.mask";
        }
    }

    static void note(const char* what, uint16_t port, uint8_t value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s %s %02X%s", what, nameOf(port).c_str(), value,
                      pc::InterruptsEnabled() ? "" : " (cli)");
        accesses.push_back(text);
    }

    pc::IoDevice* chip_;
    pc::IoDevice* controllers_;
};

// The driver's handler, with its start and end noted.
void notedHandler()
{
    accesses.push_back("IRQ 4 {");
    UartInterruptHandler();
    accesses.push_back("}");
}

class UartByteAccessOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        UartInitialize();
        line = testing_support::PlugMemoryLine();
        ASSERT_TRUE(UartOpen(1, 64, 64));
        UartSetLine(1, 38400, 8, 'N', 1);
        pc::SetIntVec(Com1Vector, &notedHandler);
        bus = std::make_unique<RecordingBus>();
        accesses.clear();
    }
    void TearDown() override
    {
        bus.reset();
        UartCloseAll();
    }

    testing_support::MemorySerialLine* line = nullptr;
    std::unique_ptr<RecordingBus> bus;
};

TEST_F(UartByteAccessOrderTest, OneByteSent)
{
    UartWriteChar(1, 'A');
    // The transmitter interrupt is switched on with interrupts disabled; it
    // is delivered when they are enabled again, and the handler puts the
    // byte into the holding register, finds nothing more queued and
    // switches the transmitter interrupt off.
    EXPECT_EQ(accesses, (std::vector<std::string>{
                            "read IER 0D (cli)",
                            "write IER 0F (cli)",
                            "IRQ 4 {",
                            "read IIR 02 (cli)",
                            "write RBR/THR 41 (cli)",
                            "read MSR B0 (cli)",
                            "read IER 0F (cli)",
                            "write IER 0D (cli)",
                            "read IIR 01 (cli)",
                            "write PIC1.command 20 (cli)",
                            "}",
                        }));
    pc::RunServicePoints();
    line->flush(true);
    EXPECT_EQ(line->delivered, "A");
}

TEST_F(UartByteAccessOrderTest, OneByteReceived)
{
    line->type("x");
    // The next port access is a defined point: the chip takes the byte from
    // the line and raises its interrupt, the handler runs before the access
    // itself, takes the byte and re-arms the transmitter interrupt.
    EXPECT_TRUE(UartCarrier(1));
    EXPECT_EQ(accesses, (std::vector<std::string>{
                            "IRQ 4 {",
                            "read IIR 04 (cli)",
                            "read RBR/THR 78 (cli)",
                            "read IER 0D (cli)",
                            "write IER 0D (cli)",
                            "write IER 0D (cli)",
                            "read IIR 01 (cli)",
                            "write PIC1.command 20 (cli)",
                            "}",
                            "read MSR B0",
                        }));
    EXPECT_EQ(UartReadChar(1), 'x');
    EXPECT_EQ(UartReadChar(1), 0) << "one byte, taken once";
}

TEST_F(UartByteAccessOrderTest, StatusReadsOnAQuietLineTouchOnlyTheirRegister)
{
    for (int i = 0; i < 3; ++i) {
        UartCarrier(1);
        UartTransmitterBusy(1);
    }
    EXPECT_EQ(accesses, (std::vector<std::string>{
                            "read MSR B0",
                            "read LSR 60",
                            "read MSR B0",
                            "read LSR 60",
                            "read MSR B0",
                            "read LSR 60",
                        }));
}

} // namespace
