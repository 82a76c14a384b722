#pragma once
// Descriptors the program inherited for its COM ports: a BBS hands its
// caller's socket or terminal over this way. A port takes its descriptor as
// its line, as the setting "fd:N" or, speaking telnet, "telnet+fd:N" would,
// unless the port's own setting KESTRIVA_COMn is set, which wins. Only a
// descriptor the program was started with counts, and only a connection
// (a connected socket, a terminal open both ways). The descriptor is never
// closed.
#include <string>

namespace pc {

enum class InheritedLineResult { Plugged, SettingWins, Refused, NoSuchPort };

// index 0 is COM1. Refused, with the reason in problem ("not an open
// descriptor", "a listening socket", ...), when the descriptor cannot be
// the caller's line.
InheritedLineResult PlugInheritedLine(int index, int descriptor, bool telnet, std::string& problem);

// The setting a port with an unset KESTRIVA_COMn takes; empty for none.
std::string InheritedLineSetting(int index);

// At a fresh machine: no port has an inherited line.
void ForgetInheritedLines();

} // namespace pc
