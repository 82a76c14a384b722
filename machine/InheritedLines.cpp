/*
 * Keeps one setting string for each COM port, written by PlugInheritedLine; a refused plug leaves
 * the earlier string in place.
 */
#include "machine/InheritedLines.h"

#include <fcntl.h>

#include <array>

#include "machine/ComPorts.h"
#include "machine/Environment.h"

namespace pc {
namespace {

std::array<std::string, ComPortCount> inheritedSettings;

bool validIndex(int index) { return index >= 0 && index < ComPortCount; }

} // namespace

InheritedLineResult PlugInheritedLine(int index, int descriptor, bool telnet)
{
    if (!validIndex(index))
        return InheritedLineResult::NoSuchPort;
    // Index 0 asks for KESTRIVA_COM1; a variable set to nothing counts as unset.
    if (!GetEnv("KESTRIVA_COM" + std::to_string(index + 1)).empty())
        return InheritedLineResult::SettingWins;
    // F_GETFD only reads the descriptor's flags, so the test consumes no input from the line.
    if (descriptor < 0 || ::fcntl(descriptor, F_GETFD) < 0)
        return InheritedLineResult::NotOpen;
    inheritedSettings[static_cast<std::size_t>(index)] = (telnet ? "telnet+fd:" : "fd:") + std::to_string(descriptor);
    return InheritedLineResult::Plugged;
}

std::string InheritedLineSetting(int index)
{
    return validIndex(index) ? inheritedSettings[static_cast<std::size_t>(index)] : std::string();
}

void ForgetInheritedLines() { inheritedSettings.fill({}); }

} // namespace pc
