#include "session_clock.h"

#include <algorithm>
#include <thread>

namespace ptztools {

SessionClock::TimePoint MonotonicClock::now() { return std::chrono::steady_clock::now(); }

void MonotonicClock::sleepUntil(TimePoint when)
{
    if (interrupt_ == nullptr) {
        std::this_thread::sleep_until(when);
        return;
    }
    // In short slices, so that an interrupt is seen soon.
    constexpr auto kSlice = std::chrono::milliseconds(50);
    while (*interrupt_ == 0 && now() < when)
        std::this_thread::sleep_until(std::min(when, now() + kSlice));
}

} // namespace ptztools
