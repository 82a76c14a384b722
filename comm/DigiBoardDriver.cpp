#include "comm/DigiBoardDriver.h"

uint16_t DigiPort = 0;
bool DigiTransmitReady = false;

void DigiReset()
{
    DigiPort = 0;
    DigiTransmitReady = false;
}
std::string DigiBoardDescription() { return {}; }
bool DigiOpen()
{
    DigiTransmitReady = false;
    return false;
}
void DigiSetSpeed() {}
void DigiSendChar(uint8_t) {}
bool DigiCharWaiting() { return false; }
uint8_t DigiReadChar() { return 0; }
bool DigiCarrier() { return false; }
void DigiFlush() {}
