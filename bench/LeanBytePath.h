#pragma once
// The floor of one byte's path to the caller: a lean model of what the door
// does for each byte of a screen it shows, written as tight as we can:
// the key test, the same 11 port accesses in the same order (clear-to-send,
// transmitter empty, the driver's interrupt enable read and write, the
// interrupt and the handler's identification, data, modem status, enable
// read and write, identification and end of interrupt), each a real
// register operation with its side effects on a chip, the driver's output
// ring, the interrupt controller and the interrupt entry, the local screen's
// ANSI parser into a text screen, and 2 KB writes to the host.
#include <cstddef>
#include <string_view>

// Sends screen through the model to fd (blocking writes of 2 KB); returns
// the bytes written, which are the screen's bytes exactly.
std::size_t LeanBytePathSend(std::string_view screen, int fd);
