#include "machine/InterruptController.h"

#include <array>
#include <bit>
#include <vector>

#include "machine/InterruptControllerPorts.h"
#include "machine/Interrupts.h"
#include "machine/IoBus.h"
#include "machine/DefinedPoints.h"

namespace pc {
namespace {

using namespace pic;

constexpr uint8_t ReadRegisterCommand = 0x08;   // OCW3: bits 4-3 = 01
constexpr uint8_t ReadInServiceBit = 0x01;

// A handler that never acknowledges would otherwise be called for ever.
constexpr int DeliveriesPerPoint = 64;

struct Controller {
    uint8_t mask = 0xFF;
    uint8_t inService = 0;
    bool readInService = false;   // OCW3 choice for command-port reads
};

// Before any board is wired: no outputs, and no lines they drive.
constexpr uint8_t NoOutputs = 0;
constexpr uint16_t NoLines[1] = {0};

class ControllerPair final : public IoDevice {
public:
    std::array<Controller, 2> chips;
    struct WiredOutputs {
        const uint8_t* outputs = &NoOutputs;
        const uint16_t* linesOf = NoLines;
    };

    void reset()
    {
        chips[0] = Controller{};
        chips[1] = Controller{};
        board_ = WiredOutputs{};
        moreBoards_.clear();
        sources_.clear();
        othersWired_ = hasSources_ = false;
    }
    // The machine has one board; the lines of the first are read with no loop.
    void wire(WiredOutputs board)
    {
        if (board.outputs == board_.outputs)
            return;   // wired again by a reset of the board
        if (board_.outputs == &NoOutputs)
            board_ = board;
        else
            moreBoards_.push_back(board);
        othersWired_ = !moreBoards_.empty() || !sources_.empty();
    }
    void connect(IrqSource source)
    {
        sources_.push_back(std::move(source));
        othersWired_ = hasSources_ = true;
    }

    bool claims(uint16_t port) const override
    {
        return port == FirstCommandPort || port == FirstCommandPort + 1 || port == SecondCommandPort ||
               port == SecondCommandPort + 1;
    }

    uint8_t read(uint16_t port) override
    {
        Controller& chip = chipAt(port);
        if (port & 1)
            return chip.mask;
        return chip.readInService ? chip.inService : requestsOf(&chip == &chips[1]);
    }

    void write(uint16_t port, uint8_t value) override
    {
        Controller& chip = chipAt(port);
        if (port & 1)
            chip.mask = value;
        else if (value == NonSpecificEndOfInterrupt)   // the handler's usual word
            endHighest(chip);
        else
            command(chip, value);
        // A mask or an end of interrupt may let a raised line through.
        if (needsWatching(raisedLines()))
            MarkInterruptRaised();
    }

    // A source connected or a line raised: the defined points must look.
    bool needsWatching(uint16_t lines) const { return lines != 0 || hasSources_; }

    uint16_t raisedLines() const
    {
        uint16_t lines = board_.linesOf[*board_.outputs];
        if (othersWired_)
            lines |= otherLines();
        return lines;
    }

    // The interrupt request register as a chip would show it.
    uint8_t requestsOf(bool second) const
    {
        uint16_t lines = raisedLines();
        if (second)
            return static_cast<uint8_t>(lines >> 8);
        uint8_t first = static_cast<uint8_t>(lines);
        if (lines & 0xFF00)
            first |= 1u << CascadeLine;
        return first;
    }

    // The line (0-15) to deliver now, or -1.
    int nextLine(uint16_t lines) const
    {
        if (lines == 0)
            return -1;
        uint8_t firstRequests = static_cast<uint8_t>(lines & ~(1u << CascadeLine));
        int secondLine = -1;
        if (lines >> 8) {
            secondLine = highestDeliverable(chips[1], static_cast<uint8_t>(lines >> 8));
            if (secondLine >= 0)
                firstRequests |= 1u << CascadeLine;
        }
        int firstLine = highestDeliverable(chips[0], firstRequests);
        if (firstLine == CascadeLine)
            return 8 + secondLine;
        return firstLine;
    }

    void markInService(int line)
    {
        if (line >= 8) {
            chips[1].inService |= static_cast<uint8_t>(1u << (line - 8));
            chips[0].inService |= 1u << CascadeLine;
        } else {
            chips[0].inService |= static_cast<uint8_t>(1u << line);
        }
    }

private:
    uint16_t otherLines() const
    {
        uint16_t lines = 0;
        for (const WiredOutputs& board : moreBoards_)
            lines |= board.linesOf[*board.outputs];
        for (const IrqSource& source : sources_)
            lines |= source();
        return lines;
    }

    WiredOutputs board_;
    std::vector<WiredOutputs> moreBoards_;
    std::vector<IrqSource> sources_;
    bool othersWired_ = false;   // boards beyond the first, or sources
    bool hasSources_ = false;

    static void command(Controller& chip, uint8_t value)
    {
        if ((value & 0x18) == 0 && (value & 0xE0) == NonSpecificEndOfInterrupt)
            endHighest(chip);
        else if ((value & 0x18) == 0 && (value & 0xE0) == SpecificEndOfInterrupt)
            chip.inService &= static_cast<uint8_t>(~(1u << (value & 7)));
        else if ((value & 0x18) == ReadRegisterCommand && (value & 0x02))
            chip.readInService = (value & ReadInServiceBit) != 0;
    }

    Controller& chipAt(uint16_t port) { return port >= SecondCommandPort ? chips[1] : chips[0]; }

    // Fixed priority: a request waits while a line of equal or higher
    // priority (a lower number) is in service.
    static int highestDeliverable(const Controller& chip, uint8_t requests)
    {
        uint8_t open = static_cast<uint8_t>(requests & ~chip.mask);
        if (open == 0)
            return -1;
        int line = std::countr_zero(open);
        int firstInService = chip.inService ? std::countr_zero(chip.inService) : 8;
        return line < firstInService ? line : -1;
    }

    static void endHighest(Controller& chip)
    {
        chip.inService &= static_cast<uint8_t>(chip.inService - 1);   // the lowest bit: the highest priority
    }
};

ControllerPair controllers;

} // namespace

void ResetInterruptControllers()
{
    controllers.reset();
    controllers.chips[0].mask = 0xF8;   // timer, keyboard and cascade open
    controllers.chips[1].mask = 0xFF;
    AttachIoDevice(&controllers);
    SetInterruptDelivery({DeliverPendingInterrupts});
}

void ConnectIrqSource(IrqSource source)
{
    controllers.connect(std::move(source));
    MarkInterruptRaised();
}

void ConnectIrqOutputs(const uint8_t* outputs, const uint16_t* linesOf)
{
    controllers.wire({outputs, linesOf});
    MarkInterruptRaised();
}

bool InterruptsNeedWatching() { return controllers.needsWatching(controllers.raisedLines()); }

bool DeliverPendingInterrupts()
{
    for (int delivered = 0; delivered < DeliveriesPerPoint; ++delivered) {
        uint16_t lines = controllers.raisedLines();
        int line = InterruptsEnabled() ? controllers.nextLine(lines) : -1;
        if (line < 0)
            return controllers.needsWatching(lines);
        controllers.markInService(line);
        DispatchHardwareInterrupt(VectorOfIrq(line));
    }
    return InterruptsNeedWatching();
}

uint8_t InterruptMask(int controller) { return controllers.chips[controller & 1].mask; }
uint8_t InterruptsInService(int controller) { return controllers.chips[controller & 1].inService; }

} // namespace pc
