#include "callers/CallersListing.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "callers/CallerText.h"

namespace callers {
namespace {

using Row = CallerTableLayout::Row;
constexpr std::size_t ColumnCount = CallerTableLayout::ColumnCount;
constexpr const char* LocalSpeedText = "local";
constexpr const char* HiddenMark = "hidden";

// RightAligned and rowOf follow this order by position, so a new column goes to the same place in
// all three and is counted in ColumnCount.
const Row Headings = {"#", "Node", "User name", "Handle", "City", "Speed", "Calls", "On", "Off", "Mark"};
// Numbers stand to the right of their column.
constexpr std::array<bool, ColumnCount> RightAligned = {true, true, false, false, false, true, true, false, false, false};

std::string shown(const std::string& text) { return Cp437ToUtf8(HarmlessCallerText(text)); }

std::string markOf(uint8_t attribute)
{
    if (attribute == 0)
        return "";
    if (attribute == LastCallHiddenAttribute)
        return HiddenMark;
    return "attribute " + std::to_string(attribute);
}

Row rowOf(std::size_t number, const LastCallRecord& r)
{
    return {std::to_string(number),
            std::to_string(r.LineNumber),
            shown(r.UserName),
            shown(r.Handle),
            shown(r.City),
            r.ConnectSpeed == 0 ? LocalSpeedText : std::to_string(r.ConnectSpeed),
            std::to_string(r.TimesCalled),
            shown(r.LogonTime),
            shown(r.LogoffTime),
            markOf(r.Attribute)};
}

std::string padded(const std::string& text, std::size_t width, bool right)
{
    // The min keeps the unsigned subtraction from wrapping: width 6 and length 4 give two spaces,
    // width 4 and length 6 give none.
    std::string padding(width - std::min(width, Utf8Length(text)), ' ');
    return right ? padding + text : text + padding;
}

} // namespace

CallerTableLayout::CallerTableLayout() { measureRow(Headings); }

void CallerTableLayout::measureRow(const Row& row)
{
    for (std::size_t c = 0; c < ColumnCount; ++c)
        widths_[c] = std::max(widths_[c], Utf8Length(row[c]));
}

void CallerTableLayout::measure(std::size_t number, const LastCallRecord& record) { measureRow(rowOf(number, record)); }

std::string CallerTableLayout::line(const Row& row) const
{
    std::string line;
    for (std::size_t c = 0; c < ColumnCount; ++c)
        line += (c == 0 ? "" : "  ") + padded(row[c], widths_[c], RightAligned[c]);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + "\n";
}

std::string CallerTableLayout::headings() const { return line(Headings); }

std::string CallerTableLayout::row(std::size_t number, const LastCallRecord& record) const
{
    return line(rowOf(number, record));
}

std::string CallerJsonLine(std::size_t number, const LastCallRecord& r)
{
    nlohmann::ordered_json object = {
        {"record", number},
        {"node", r.LineNumber},
        {"name", Cp437ToUtf8(r.UserName)},
        {"handle", Cp437ToUtf8(r.Handle)},
        {"city", Cp437ToUtf8(r.City)},
        {"speed", r.ConnectSpeed},
        {"calls", r.TimesCalled},
        {"logon", Cp437ToUtf8(r.LogonTime)},
        {"logoff", Cp437ToUtf8(r.LogoffTime)},
        {"hidden", r.Attribute == LastCallHiddenAttribute},
        {"attribute", r.Attribute},
    };
    return object.dump() + "\n";
}

} // namespace callers
