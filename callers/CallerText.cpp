#include "callers/CallerText.h"

namespace callers {
namespace {

constexpr int MinutesPerHour = 60;
constexpr int HoursPerDay = 24;

} // namespace

int MinuteOfDay(std::string_view time)
{
    auto digit = [&](std::size_t i) { return time[i] >= '0' && time[i] <= '9'; };
    // The length is tested first, so no index runs past the end; "9:30" fails here for want of a
    // leading zero.
    if (time.size() != 5 || time[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
        return -1;
    int hour = (time[0] - '0') * 10 + (time[1] - '0');
    int minute = (time[3] - '0') * 10 + (time[4] - '0');
    if (hour >= HoursPerDay || minute >= MinutesPerHour)
        return -1;
    return hour * MinutesPerHour + minute;
}

// Expects 0 to 1439 and does not check it: 605 gives hour 10 and minute 5, "10:05".
std::string TimeOfDay(int minuteOfDay)
{
    int hour = minuteOfDay / MinutesPerHour, minute = minuteOfDay % MinutesPerHour;
    return {static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10), ':',
            static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10)};
}

} // namespace callers
