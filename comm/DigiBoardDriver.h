#pragma once
// The DigiBoard path of the port layer: a resident DigiBoard driver reached
// through interrupt 14h. Each function is one port-layer operation for the
// DigiBoard; DigiPort is the driver's 0-based port number.
//
// No DigiBoard adapter is installed on this machine yet: opening reports
// the port not ready, so the start-up ends with its DigiBoard message.
#include <cstdint>
#include <string>

extern uint16_t DigiPort;
extern bool DigiTransmitReady;

void DigiReset();                          // program start
std::string DigiBoardDescription();        // the board text shown at start-up
bool DigiOpen();                           // true when the port is ready
void DigiSetSpeed();
void DigiSendChar(uint8_t byte);
bool DigiCharWaiting();
uint8_t DigiReadChar();
bool DigiCarrier();
void DigiFlush();                          // also the purge of output
