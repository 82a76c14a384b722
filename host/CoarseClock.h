#pragma once
// A monotonic clock of the kernel's tick resolution (a few milliseconds),
// for timing that is asked at every port access and needs no finer grain:
// reading it costs a fraction of what the precise clock does.
#include <chrono>
#include <ctime>

namespace host {

struct CoarseClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CoarseClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }
};

} // namespace host
