#pragma once
// A whole decimal number that is all of its text (an optional minus sign,
// then digits): settings and command-line values.
#include <charconv>
#include <optional>
#include <string_view>

namespace host {

inline std::optional<long> ParseWholeNumber(std::string_view text)
{
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace host
