/*
 * Gives up idle time in the way that suits the detected multitasker, and finds out whether the
 * caller's terminal speaks RIP. DetectRip sends a query through the door's output, waits, and
 * collects the answer byte by byte from the port, yielding time while nothing arrives.
 * ShowEnvironment reports the findings on the local screen. MultitaskerKind steers both the
 * yielding and the reported line.
 */
#include "runtime/EnvironmentDetection.h"

#include "comm/PortLayer.h"
#include "local/MultitaskerDetection.h"
#include "dos/Console.h"
#include "machine/Interrupts.h"
#include "runtime/DoorOutput.h"
#include "runtime/DoorSession.h"

namespace {

constexpr unsigned RipAnswerWaitMs = 222;
// With 2 ms a round, 667 rounds make about 1.3 seconds of delay, on top of the first 222 ms.
constexpr int RipCollectRounds = 667;
constexpr std::size_t RipAnswerLength = 14;
// Fifty rounds of 2 ms mean a time slice is offered about every 100 ms of silence.
constexpr int RipRoundsPerTimeSlice = 50;
constexpr unsigned RipRoundMs = 2;

void interrupt(uint8_t number, uint16_t ax)
{
    pc::Registers regs;
    regs.ax = ax;
    pc::Intr(number, regs);
}

std::string collectRipAnswer()
{
    std::string answer;
    for (int round = 1; round <= RipCollectRounds && answer.size() < RipAnswerLength; ++round) {
        // Checked in each round, so a caller who hangs up is noticed during the wait and not after
        // it.
        if (!PortCarrier())
            DoorCarrierLost();
        // A round takes at most one byte. Collecting ends at 14 bytes or when the rounds run out,
        // so a silent terminal gives an empty or short answer.
        if (PortCharWaiting())
            answer.push_back(static_cast<char>(PortReadChar()));
        else if (round % RipRoundsPerTimeSlice == 0)
            GiveUpTimeSlice();
        dos::console::Delay(RipRoundMs);
    }
    return answer;
}

} // namespace

void GiveUpTimeSlice()
{
    switch (MultitaskerKind) {
    case DesqviewMultitasker:
        interrupt(0x15, 0x101A);
        interrupt(0x15, 0x1000);
        interrupt(0x15, 0x1025);
        break;
    case WindowsMultitasker:
    case WindowsNtMultitasker:
    case Dos5Multitasker:
        interrupt(0x2F, 0x1680);
        break;
    case Os2Multitasker:
        interrupt(0x2F, 0x1680);
        interrupt(0x28, 0);
        break;
    // Dos5PlusMultitasker has no case of its own and lands here together with unknown kinds.
    default:
        interrupt(0x28, 0);
        break;
    }
}

bool DetectRip()
{
    // A local session has no remote terminal to ask, so nothing is sent.
    if (DoorSession.LocalMode)
        return false;
    DoorSendRaw("\x1b[0;30m\r\n");
    dos::console::WriteLn();
    dos::console::WriteLn("Checking for RIP");
    DoorSendRaw("\x1b[!");
    dos::console::Delay(RipAnswerWaitMs);
    // The answer has to start with RIP; other bytes ahead of it count as no RIP.
    bool rip = collectRipAnswer().rfind("RIP", 0) == 0;
    if (rip) {
        dos::console::WriteLn("Rip Detected");
        // Takes one byte left behind the answer off the port, so it is not read later as a key
        // from the caller.
        if (PortCharWaiting())
            PortReadChar();
    }
    DoorWriteLine("");
    return rip;
}

const char* MultitaskerLine(uint8_t kind)
{
    switch (kind) {
    case DesqviewMultitasker:
        return "DESQview Detected";
    case WindowsMultitasker:
        return "Windows 3.xx Detected";
    case Os2Multitasker:
        return "OS/2 Detected";
    case WindowsNtMultitasker:
        return "Win/NT Detected";
    case Dos5Multitasker:
        return "Dos 5.0 with Network Detected";
    case Dos5PlusMultitasker:
        return "Dos 5.0+ Detected";
    default:
        return "No Multiplexer Detected";
    }
}

void ShowEnvironment(const std::string& info)
{
    DoorSetColorPair(2, 0);
    dos::console::WriteLn(MultitaskerLine(MultitaskerKind));
    if (DoorSession.UseFossil || DoorSession.UseDigiBoard) {
        DoorSetColor(10);
        dos::console::WriteLn(info);
    }
    DoorSetColorPair(7, 0);
    GiveUpTimeSlice();
}
