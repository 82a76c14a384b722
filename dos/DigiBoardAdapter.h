#pragma once
// The DigiBoard multiport driver of the virtual PC: what stands in the
// resident driver's place on interrupt 14h, with the calls a door makes of
// it: 0Ch open (AH = FFh: the port cannot be used), F4h, 03h status (AH the
// line status, AL the modem status), 01h send, 02h receive (AH carries the
// receive error bits, 80h when nothing was waiting), 09h, 11h (returns
// when the line has taken all output), and 06h information: AL = FFh gives
// ES:BX = the driver's name (kept in the adapter's own memory in the
// scratch segment), AL = 01h BX = version and AX = a further number,
// AL = 02h the board type in AL; AH = FFh where the driver has no answer.
//
// Like the FOSSIL adapter it drives the COM ports' UARTs through their
// registers, polled; calls for ports it does not serve and functions it
// does not have go to the driver below it. Function 09h keeps the line's
// rate (it is given none). A port is active, DTR and RTS up, from its 0Ch.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "machine/Registers.h"
#include "dos/PolledPort.h"

namespace dos {

constexpr uint16_t DigiBoardNameOffset = 0xF200;
constexpr std::size_t DigiBoardNameLimit = 255;

struct DigiBoardVersion {
    uint16_t bx = 0;   // the version number
    uint16_t ax = 0;   // the further number (AH must not be FFh)
};

struct DigiBoardAdapterSettings {
    std::array<bool, 4> ports{true, true, true, true};   // COM1..COM4 served
    std::string name;                                    // at most 255 characters kept
    std::optional<DigiBoardVersion> version;             // none: AH = FFh
    std::optional<uint8_t> boardType;                    // none: AH = FFh
};

class DigiBoardAdapter {
public:
    explicit DigiBoardAdapter(DigiBoardAdapterSettings settings);

    // Serves a call; false when it is not the adapter's (passed on).
    bool serve(pc::Registers& regs);

private:
    void information(pc::Registers& r);
    void send(pc::Registers& r, uint16_t port);
    void receive(pc::Registers& r, uint16_t port);

    DigiBoardAdapterSettings settings_;
    polledport::ServedPorts served_;
};

} // namespace dos
