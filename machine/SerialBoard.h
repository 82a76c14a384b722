#pragma once
// The machine's serial board: an 8250/16450 UART at each COM port's
// address (machine/ComPorts.h), each plugged into the host line its setting KESTRIVA_COM1..KESTRIVA_COM4
// names (see host/LineSpec.h). A line is opened at the first access to its
// UART; a setting that cannot be parsed or opened is reported on the local
// screen and at exit, and that UART is absent. KESTRIVA_COM1_UTF8 ..
// KESTRIVA_COM4_UTF8 set to 1 make the line speak UTF-8 to the caller (see
// host/Utf8Line.h), whatever the port is plugged into.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "machine/ComPorts.h"
#include "machine/Uart8250.h"

namespace pc {

uint16_t SerialPortBase(int index);   // index 0 is COM1

// Where a port's problem is shown besides the report at exit (the local
// screen): set by whoever builds the board; unset, only the report.
void SetSerialPortProblemShown(void (*show)(std::string_view message));

// Fresh UARTs on the bus (closing any line still open), their poll and
// their IRQ lines connected. Call after the interrupt controllers' reset.
void ResetSerialPorts();

// At the end of a program: output still batched goes out (the lines wait
// until 5 s after the end began, or from now when it is not given, when the
// other side takes nothing), lines are closed.
void ShutdownSerialPorts(std::optional<std::chrono::steady_clock::time_point> endBegan = std::nullopt);

Uart8250& SerialPort(int index);

// Hangs up every line that is the program's controlling terminal (its
// caller went away: SIGHUP). False when no line is.
bool HangUpControllingTerminalLines();

// Plugs a port into the given line instead of its setting's (tests and the
// preview use lines in memory); the line is used as it is given. The
// port's UART starts afresh.
void PlugSerialLine(int index, std::unique_ptr<host::HostLine> line);

} // namespace pc
