#include "comm/FossilDriver.h"

uint16_t FossilPort = 0;

void FossilReset() { FossilPort = 0; }
std::string FossilDriverName() { return {}; }
bool FossilOpen(bool) { return false; }
void FossilSetSpeed(int32_t, bool) {}
void FossilSendChar(uint8_t) {}
bool FossilCharWaiting() { return false; }
uint8_t FossilReadChar() { return 0; }
bool FossilCarrier() { return false; }
void FossilFlush() {}
void FossilPurgeOutput() {}
void FossilClose() {}
