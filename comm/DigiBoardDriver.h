#pragma once
// The DigiBoard path of the port layer: a resident DigiBoard driver reached
// through interrupt 14h. Every call loads AH with the function and DX with
// DigiPort, the driver's 0-based port number; other registers are set only
// where a function takes them.
#include <cstdint>
#include <string>

extern uint16_t DigiPort;
extern bool DigiTransmitReady;   // bit 20h of AH from the last send or carrier test

constexpr std::size_t DigiNameLimit = 7;

void DigiReset();                          // program start
std::string DigiBoardDescription();        // DigiBoardText: the board text shown at start-up
bool DigiOpen();                           // true when the port is ready
void DigiSetSpeed();
void DigiSendChar(uint8_t byte);           // sends at once; the caller waits for DigiTransmitReady
bool DigiCharWaiting();
uint8_t DigiReadChar();
bool DigiCarrier();
void DigiFlush();                          // also the purge of output
