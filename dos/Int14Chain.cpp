/*
 * Answers interrupt 14h by offering each call to the loaded drivers in turn, with the BIOS service
 * as the last resort. InstallSerialInterrupt only empties the shared drivers record and registers
 * serialInterrupt; the first call then has loadDrivers read the environment and build the
 * adapters, which live until the next install. presence, digiVersion and digiBoardType return
 * nullopt for what is switched off, and add a line to problems when they fall back from unreadable
 * text.
 */
#include "dos/Int14Chain.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "dos/BiosSerialService.h"
#include "dos/Console.h"
#include "dos/DosProcess.h"
#include "machine/Interrupts.h"

namespace dos {
namespace {

// loaded is kept apart from the two optionals because both stay empty when the settings say none;
// without it every call would read the environment again.
struct LoadedDrivers {
    bool loaded = false;
    std::optional<FossilAdapter> fossil;
    std::optional<DigiBoardAdapter> digiBoard;
};

LoadedDrivers drivers;

using PortSet = std::array<bool, 4>;
constexpr PortSet AllPorts{true, true, true, true};

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text must be digits to its end: from_chars stops at the first other character, so 12x is
// refused, as are a sign, a leading space and a number that overflows.
std::optional<unsigned long> wholeNumber(std::string_view text, unsigned long limit)
{
    unsigned long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() || value > limit)
        return std::nullopt;
    return value;
}

// "1,3", "1 3" or "com1,com3": the ports served.
std::optional<PortSet> portList(const std::string& value)
{
    PortSet ports{};
    bool any = false;
    std::string text = lowerCase(value);
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ',' || text[at] == ' ') {
            ++at;
            continue;
        }
        if (text.compare(at, 3, "com") == 0)
            at += 3;
        if (at >= text.size() || text[at] < '1' || text[at] > '4')
            return std::nullopt;
        // The set is 0-based, as DX counts ports: com1,com3 sets elements 0 and 2.
        ports[static_cast<std::size_t>(text[at] - '1')] = true;
        any = true;
        ++at;
        // A digit must be followed by a separator or the end, so 12 is refused rather than read as
        // ports 1 and 2.
        if (at < text.size() && text[at] != ',' && text[at] != ' ')
            return std::nullopt;
    }
    // Text made of separators alone gets here without a port and counts as unreadable, not as an
    // empty set.
    if (!any)
        return std::nullopt;
    return ports;
}

// present, none or a port list; empty is the default.
std::optional<PortSet> presence(const std::string& name, bool presentByDefault, std::vector<std::string>& problems)
{
    std::string value = pc::GetEnv(name);
    std::string word = lowerCase(value);
    if (word.empty())
        return presentByDefault ? std::optional<PortSet>(AllPorts) : std::nullopt;
    if (word == "present")
        return AllPorts;
    if (word == "none")
        return std::nullopt;
    if (auto ports = portList(value))
        return ports;
    problems.push_back(name + "=" + value + " is not present, none or a list of ports 1 to 4; " +
                       (presentByDefault ? "present" : "none") + " taken");
    return presentByDefault ? std::optional<PortSet>(AllPorts) : std::nullopt;
}

std::string textOr(const std::string& name, const char* fallback)
{
    std::string value = pc::GetEnv(name);
    return value.empty() ? std::string(fallback) : value;
}

std::optional<DigiBoardVersion> digiVersion(std::vector<std::string>& problems)
{
    const std::string name = "KESTRIVA_DIGI_VERSION";
    std::string value = pc::GetEnv(name);
    if (value.empty())
        return DefaultDigiBoardVersion;
    if (lowerCase(value) == "none")
        return std::nullopt;
    std::size_t colon = value.find(':');
    std::string_view text = value;
    // Without a colon substr takes the whole text, so 2 gives BX = 2 and AX = 0. In 2: the second
    // number is empty, and the default is taken for both.
    auto bx = wholeNumber(text.substr(0, colon), 0xFFFF);
    // A further number of FF00h or more would read as "no answer".
    auto ax = colon == std::string::npos ? std::optional<unsigned long>(0) : wholeNumber(text.substr(colon + 1), 0xFEFF);
    if (bx && ax)
        return DigiBoardVersion{static_cast<uint16_t>(*bx), static_cast<uint16_t>(*ax)};
    problems.push_back(name + "=" + value + " is not N, N:M (N up to 65535, M up to 65279) or none; " +
                       std::to_string(DefaultDigiBoardVersion.bx) + ":" + std::to_string(DefaultDigiBoardVersion.ax) +
                       " taken");
    return DefaultDigiBoardVersion;
}

std::optional<uint8_t> digiBoardType(std::vector<std::string>& problems)
{
    const std::string name = "KESTRIVA_DIGI_BOARD";
    std::string value = pc::GetEnv(name);
    if (value.empty())
        return DefaultDigiBoardType;
    if (lowerCase(value) == "none")
        return std::nullopt;
    if (auto type = wholeNumber(value, 0xFF))
        return static_cast<uint8_t>(*type);
    problems.push_back(name + "=" + value + " is not a board type 0 to 255 or none; " +
                       std::to_string(DefaultDigiBoardType) + " taken");
    return DefaultDigiBoardType;
}

void report(const std::vector<std::string>& problems)
{
    for (const std::string& problem : problems) {
        console::WriteLn(problem);
        pc::AddExitReport(problem);
    }
}

void loadDrivers()
{
    std::vector<std::string> problems;
    ResidentDriverSettings settings = ReadResidentDriverSettings(problems);
    report(problems);
    drivers.fossil.reset();
    drivers.digiBoard.reset();
    if (settings.fossil)
        drivers.fossil.emplace(std::move(*settings.fossil));
    if (settings.digiBoard)
        drivers.digiBoard.emplace(std::move(*settings.digiBoard));
    // Set last, so that a load broken off by an exception is tried again at the next call; the
    // resets above clear what it left.
    drivers.loaded = true;
}

void serialInterrupt(pc::Registers& r)
{
    if (!drivers.loaded)
        loadDrivers();
    // FossilAdapter::serve refuses a call before it changes r, so the BIOS gets the registers as
    // the caller set them. It claims 1Bh whatever DX holds, so that function does not reach the
    // BIOS while a FOSSIL is loaded.
    if (drivers.digiBoard && drivers.digiBoard->serve(r))
        return;
    if (drivers.fossil && drivers.fossil->serve(r))
        return;
    BiosSerialService(r);
}

} // namespace

ResidentDriverSettings ReadResidentDriverSettings(std::vector<std::string>& problems)
{
    ResidentDriverSettings settings;
    if (auto ports = presence("KESTRIVA_FOSSIL", true, problems))
        settings.fossil = FossilAdapterSettings{*ports, textOr("KESTRIVA_FOSSIL_ID", DefaultFossilIdentification)};
    // The name, version and board type are read only when the driver is loaded: with KESTRIVA_DIGI
    // at none, a bad version is not reported.
    if (auto ports = presence("KESTRIVA_DIGI", false, problems))
        settings.digiBoard = DigiBoardAdapterSettings{*ports, textOr("KESTRIVA_DIGI_NAME", DefaultDigiBoardName),
                                                      digiVersion(problems), digiBoardType(problems)};
    return settings;
}

void InstallSerialInterrupt()
{
    // Dropping the adapters also drops their record of active ports and line codes, and makes the
    // next call read the environment afresh.
    drivers = LoadedDrivers{};
    pc::SetInterruptService(0x14, serialInterrupt);
}

} // namespace dos
