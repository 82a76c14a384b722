#pragma once
// The FOSSIL path of the port layer: a resident FOSSIL driver reached
// through interrupt 14h (revision 5 function numbers). Every call loads AH
// with the function and DX with FossilPort, the driver's 0-based port
// number; other registers are set only where a function takes them.
#include <cstdint>
#include <string>

extern uint16_t FossilPort;

constexpr std::size_t FossilNameLimit = 61;
constexpr std::size_t FossilInfoRecordSize = 19;
// Where the information record is asked into (the door's own buffer).
constexpr uint16_t FossilInfoRecordOffset = 0x0000;

void FossilReset();                        // program start: FossilPort 0
std::string FossilDriverName();            // 1Bh: the driver's identification text
bool FossilOpen(bool extended);            // true when the port is ready
void FossilSetSpeed(int32_t bps, bool bnu);
void FossilSendChar(uint8_t byte);
bool FossilCharWaiting();
uint8_t FossilReadChar();
bool FossilCarrier();
void FossilFlush();
void FossilPurgeOutput();
void FossilClose();
