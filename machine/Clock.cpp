/*
 * Answers questions about date, time and elapsed milliseconds either from the host's clocks or
 * from a counter that AdvanceClock moves. UseTestClock switches to the counter and UseHostClock
 * back, and the switch is looked at on every question. Host dates are in local time but test dates
 * are in UTC, so the moment given to UseTestClock reads back the same in any time zone.
 */
#include "machine/Clock.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace pc {
namespace {

bool testClock = false;
uint64_t testMs = 0;          // milliseconds since the test clock's start
int64_t testStartSeconds = 0; // start moment, seconds since the epoch (UTC)
uint64_t testLimitMs = std::numeric_limits<uint64_t>::max();

std::tm brokenDown(int64_t epochSeconds, bool local)
{
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm out{};
    if (local)
        localtime_r(&t, &out);
    else
        gmtime_r(&t, &out);
    return out;
}

std::tm now(uint16_t& hundredths)
{
    if (testClock) {
        hundredths = static_cast<uint16_t>((testMs % 1000) / 10);
        return brokenDown(testStartSeconds + static_cast<int64_t>(testMs / 1000), false);
    }
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    hundredths = static_cast<uint16_t>((ms % 1000) / 10);
    return brokenDown(ms / 1000, true);
}

int64_t daysFromCivil(int year, unsigned month, unsigned day)
{
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    // Day of the March-based year: 1 March gives 0 and 1 April 31. The -3 wraps as unsigned and
    // the sum wraps back.
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Moves day 0 from 1 March of year 0 to the epoch: 1 January 1970 gives 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

} // namespace

TimeOfDay GetTime()
{
    uint16_t hundredths = 0;
    std::tm t = now(hundredths);
    return TimeOfDay{static_cast<uint16_t>(t.tm_hour), static_cast<uint16_t>(t.tm_min),
                     static_cast<uint16_t>(t.tm_sec), hundredths};
}

CalendarDate GetDate()
{
    uint16_t hundredths = 0;
    std::tm t = now(hundredths);
    return CalendarDate{static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
                        static_cast<uint16_t>(t.tm_mday), static_cast<uint16_t>(t.tm_wday)};
}

uint64_t MonotonicMs()
{
    if (testClock)
        return testMs;
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void UseTestClock(CalendarDate date, TimeOfDay time)
{
    testClock = true;
    // Only the hundredths go into the counter, so MonotonicMs starts between 0 and 990 for a valid
    // time.
    testMs = time.hundredths * 10ULL;
    testStartSeconds = daysFromCivil(date.year, date.month, date.day) * 86400 + time.hour * 3600 +
                       time.minute * 60 + time.second;
}

void UseHostClock() { testClock = false; }
bool UsingTestClock() { return testClock; }
void AdvanceClock(uint64_t milliseconds)
{
    testMs += milliseconds;
    // Reaching the limit exactly is allowed; when this throws, the counter has already moved.
    if (testMs > testLimitMs)
        throw ClockLimitReached();
}

ClockLimitReached::ClockLimitReached()
    : std::runtime_error("the clock ran past its limit: the program waited for input that never came")
{
}

void SetTestClockLimit(uint64_t milliseconds) { testLimitMs = milliseconds; }

} // namespace pc
