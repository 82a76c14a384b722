#pragma once
// The port layer: the one entry through which the door talks to the
// caller's modem. It hides the three drivers (the internal UART driver, a
// resident FOSSIL driver and a DigiBoard driver) behind one small set of
// operations on the current port. One driver and one port per run.
#include <array>
#include <cstdint>
#include <string>

enum class PortDriver : uint8_t { Fossil = 0, Internal = 1, DigiBoard = 3 };

extern PortDriver PortDriverKind;
extern uint8_t PortNumber;        // 1 = COM1 .. 4 = COM4
extern bool PortReady;            // result of the last PortOpen
extern bool BnuFossil;            // the FOSSIL's name contains "BNU"
extern uint16_t InputBufferSize;  // receive buffer handed to the internal driver
extern uint16_t OutputBufferSize; // transmit buffer handed to the internal driver

// Where the session keeps its extended-FOSSIL choice: the driver is used as
// the session before the door left it, neither initialised when the port is
// opened nor given a speed. Read at every open and speed setting; named by
// the runtime, which owns the session. Unnamed, the FOSSIL is set up.
void PortReadExtendedFossilFrom(const bool* extended);

// Back to the program-start state: internal driver, COM1, not ready,
// buffers of 2048 bytes.
void PortLayerReset();

void PortSelectInternal();
void PortSelectFossil(std::string& name);
void PortSelectDigiBoard(std::string& text);

void PortOpen(uint8_t port);
void PortSetSpeed(int32_t bps);
void PortSendChar(uint8_t byte);
bool PortCharWaiting();
uint8_t PortReadChar();
bool PortCarrier();
void PortFlush();
void PortPurgeOutput();
void PortClose(uint8_t port);

// The built-in address table (not the current one) and its replacement.
void PortGetAddresses(std::array<uint16_t, 4>& base, std::array<uint8_t, 4>& irq);
void PortSetAddresses(const std::array<uint16_t, 4>& base, const std::array<uint8_t, 4>& irq);
