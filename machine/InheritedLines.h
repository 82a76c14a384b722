#pragma once
// Descriptors the program inherited for its COM ports: a BBS hands its
// caller's socket or terminal over this way. A port takes its descriptor as
// its line, as the setting "fd:N" or, speaking telnet, "telnet+fd:N" would,
// unless the port's own setting KESTRIVA_COMn is set, which wins. The
// descriptor is never closed.
#include <string>

namespace pc {

enum class InheritedLineResult { Plugged, SettingWins, NotOpen, NoSuchPort };

// index 0 is COM1. NotOpen when the descriptor is not an open one.
InheritedLineResult PlugInheritedLine(int index, int descriptor, bool telnet);

// The setting a port with an unset KESTRIVA_COMn takes; empty for none.
std::string InheritedLineSetting(int index);

// At a fresh machine: no port has an inherited line.
void ForgetInheritedLines();

} // namespace pc
