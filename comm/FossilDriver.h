#pragma once
// The FOSSIL path of the port layer: a resident FOSSIL driver reached
// through interrupt 14h. Each function is one port-layer operation for the
// FOSSIL; FossilPort is the driver's 0-based port number.
//
// No FOSSIL adapter is installed on this machine yet: opening reports the
// port not ready, so the start-up ends with its FOSSIL message.
#include <cstdint>
#include <string>

extern uint16_t FossilPort;

void FossilReset();                        // program start
std::string FossilDriverName();            // the driver's identification text
bool FossilOpen(bool extended);            // true when the port is ready
void FossilSetSpeed(int32_t bps, bool bnu);
void FossilSendChar(uint8_t byte);
bool FossilCharWaiting();
uint8_t FossilReadChar();
bool FossilCarrier();
void FossilFlush();
void FossilPurgeOutput();
void FossilClose();
