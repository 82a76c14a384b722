#pragma once
// Interrupt 14h of the virtual PC: the BIOS serial service, with the
// resident drivers that a real machine would have loaded in front of it.
//
// Settings (environment), read at the first interrupt 14h call after the
// machine was switched on:
//   KESTRIVA_FOSSIL          present (default: COM1..COM4 served), none, or
//                            the ports it serves, e.g. "1,3"
//   KESTRIVA_FOSSIL_ID       its identification text (one with "BNU" in it
//                            reads the rates as BNU does)
//   KESTRIVA_DIGI            none (default), present, or the ports it serves
//   KESTRIVA_DIGI_NAME       the driver's name
//   KESTRIVA_DIGI_VERSION    "N" or "N:M" (BX = N, AX = M), or none
//   KESTRIVA_DIGI_BOARD      the board type 0..255 (1 COM/Xi, 2 MC/Xi,
//                            3 PC/Xe, 4 PC/Xi, 5 PC/Xm), or none
// A setting that cannot be read is reported on the local screen and at
// exit, and its default is taken.
//
// Order of the chain: the DigiBoard driver (loaded last) first, then the
// FOSSIL, then the BIOS; each passes on what is not its own.
#include <optional>
#include <string>
#include <vector>

#include "dos/DigiBoardAdapter.h"
#include "dos/FossilAdapter.h"

namespace dos {

inline constexpr const char* DefaultFossilIdentification = "KESTRIVA virtual FOSSIL, revision 5";
inline constexpr const char* DefaultDigiBoardName = "VDIGI";
constexpr DigiBoardVersion DefaultDigiBoardVersion{2, 1};
constexpr uint8_t DefaultDigiBoardType = 4;   // PC/Xi

struct ResidentDriverSettings {
    std::optional<FossilAdapterSettings> fossil;         // nullopt: not loaded
    std::optional<DigiBoardAdapterSettings> digiBoard;   // nullopt: not loaded
};

// Reads the settings above; each one that cannot be read adds a line to
// problems and takes its default.
ResidentDriverSettings ReadResidentDriverSettings(std::vector<std::string>& problems);

// Installs the interrupt 14h service; the drivers load at its first call.
void InstallSerialInterrupt();

} // namespace dos
