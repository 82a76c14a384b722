#pragma once
// The FOSSIL driver of the virtual PC: what stands in a resident FOSSIL's
// place on interrupt 14h, with the ten functions a door calls of it
// (revision 5 numbers): 00h set line, 01h transmit with wait, 02h receive
// with wait, 03h status, 04h initialise (AX = 1954h), 05h deinitialise,
// 08h flush output, 09h purge output, 0Ah purge input, 1Bh driver
// information (its record names the identification text, kept in the
// adapter's own memory in the scratch segment).
//
// It drives the COM ports' UARTs through their registers, polled, so a
// port's host line is the one its KESTRIVA_COMn setting names. Calls for a
// port it does not serve, and functions it does not have, go to the driver
// below it. Output goes to the line as it is sent: there is no output
// buffer to purge, and flushing waits until the line has taken everything.
// Each served port counts as active as a BBS before the door left it: DTR
// and RTS are up from the first call that touches the port; 05h leaves
// them up, so that the caller stays connected for the BBS.
//
// Line codes of 00h: bits 0-4 are the framing (as the UART's line control
// register has them), bits 5-7 the rate. An adapter whose identification
// contains "BNU" (any case) reads the rates of the published table (19200,
// 38400, 300, 600, 1200, 2400, 4800, 9600), and with BX = CX = 69DCh takes
// 60h as 57600 and 80h as 115200. Any other adapter is set up for high
// speeds: 40h, 60h and 80h are 57600, 76800 and 115200 instead of the
// three slowest rates. 76800 is no rate a PC UART makes: the line runs at
// 57600 then.
#include <array>
#include <cstdint>
#include <string>

#include "machine/Registers.h"
#include "dos/PolledPort.h"

namespace dos {

// Where the adapter keeps its identification text.
constexpr uint16_t FossilIdentificationOffset = 0xF000;
constexpr std::size_t FossilIdentificationLimit = 255;

struct FossilAdapterSettings {
    std::array<bool, 4> ports{true, true, true, true};   // COM1..COM4 served
    std::string identification;                          // at most 255 characters kept
};

class FossilAdapter {
public:
    explicit FossilAdapter(FossilAdapterSettings settings);

    // Serves a call; false when it is not the adapter's (passed on).
    bool serve(pc::Registers& regs);

    // The rate function 00h asks for with this line code and marker.
    uint32_t rateOf(uint8_t lineCode, bool marker) const;

private:
    void activate(uint16_t port);
    void setLine(pc::Registers& r, uint16_t port);
    void transmit(pc::Registers& r, uint16_t port);
    void receive(pc::Registers& r, uint16_t port);
    void status(pc::Registers& r, uint16_t port);
    void purgeInput(uint16_t port);
    void information(pc::Registers& r);

    FossilAdapterSettings settings_;
    bool bnu_ = false;
    polledport::ServedPorts served_;
    std::array<bool, 4> active_{};
    std::array<uint8_t, 4> lineCode_{};
};

} // namespace dos
