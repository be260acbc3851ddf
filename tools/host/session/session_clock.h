// The clock the host session runs on: the monotonic clock in use (the one
// the event loop's timers run on), a clock that a test moves by hand.
#pragma once

#include <chrono>

namespace ptztools {

class SessionClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~SessionClock() = default;
    virtual TimePoint now() = 0;
    virtual void sleepUntil(TimePoint when) = 0;
};

class MonotonicClock final : public SessionClock {
public:
    TimePoint now() override;
    void sleepUntil(TimePoint when) override;
};

} // namespace ptztools
