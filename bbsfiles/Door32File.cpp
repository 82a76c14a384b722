/*
 * Reads the meaning of DOOR32.SYS lines and gathers them into a DropFileFacts. The handle line is
 * stored as text and parsed only when Door32LocalWithHandle asks, so a caller can weigh it against
 * the comm type afterwards.
 */
#include "bbsfiles/Door32File.h"

#include <charconv>

namespace bbsfiles {

bool Door32IsRemote(int32_t commType)
{
    return commType == static_cast<int32_t>(Door32CommType::Serial) ||
           commType == static_cast<int32_t>(Door32CommType::Telnet);
}

uint8_t Door32GraphicsLevel(int32_t emulation)
{
    switch (emulation) {
    case 1: case 2: case 4: return 3;
    case 3: return 5;
    default: return 1;
    }
}

std::optional<int> Door32Handle(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "12x" stops at the x and is refused, as are an empty
    // line and a value too large for int. "-1" is accepted and returned as -1.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool Door32LocalWithHandle(const DropFileFacts& facts)
{
    std::optional<int> handle = Door32Handle(facts.handleLine);
    return facts.commType == static_cast<int32_t>(Door32CommType::Local) && handle && *handle > 0;
}

DropFileFacts Door32Facts(const TextLines& lines)
{
    DropFileFacts facts;
    facts.commType = lines.number(Door32Line::CommType);
    facts.handleLine = lines.line(Door32Line::Handle);
    facts.baudRate = lines.number(Door32Line::Speed);
    facts.userName = lines.line(Door32Line::UserName);
    facts.nameLine = Door32Line::UserName;
    facts.handle = lines.line(Door32Line::Alias);
    facts.minutesLeft = lines.number(Door32Line::Minutes);
    facts.graphicsLevel = Door32GraphicsLevel(lines.number(Door32Line::Emulation));
    facts.node = lines.number(Door32Line::Node);
    // The comm type alone decides: type 0 beside handle 5 still gives a local call here.
    facts.local = !Door32IsRemote(facts.commType);
    return facts;
}

} // namespace bbsfiles
