#pragma once
// The longest text the system's code keeps in one value: 255 characters, as
// many as the length byte of its strings counts. A longer text is cut there.
#include <cstddef>
#include <string>

namespace dos {

constexpr std::size_t ShortTextLimit = 255;

inline std::string ShortText(std::string text)
{
    if (text.size() > ShortTextLimit)
        return text.substr(0, ShortTextLimit);
    return text;
}

} // namespace dos
