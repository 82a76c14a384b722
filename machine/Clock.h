#pragma once
// Date and time of day, a monotonic millisecond clock, and a clock that
// moves only when told (delays and idle waits advance it), for tests and
// for the preview, which runs the door's delays at once.
#include <cstdint>
#include <stdexcept>

namespace pc {

struct TimeOfDay {
    uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct CalendarDate {
    uint16_t year = 1980, month = 1, day = 1, dayOfWeek = 2;
};

TimeOfDay GetTime();
CalendarDate GetDate();
uint64_t MonotonicMs();

// The clock that moves only when told ("test clock"): starts at the given
// moment and moves only by AdvanceClock.
void UseTestClock(CalendarDate date, TimeOfDay time);
void UseHostClock();
bool UsingTestClock();
// Moves the test clock; past the limit it throws ClockLimitReached, so that a
// program waiting for input that never comes fails instead of hanging.
struct ClockLimitReached : std::runtime_error {
    ClockLimitReached();
};
void AdvanceClock(uint64_t milliseconds);
void SetTestClockLimit(uint64_t milliseconds);

} // namespace pc
