// The clock the host session runs on: the monotonic clock in use, a clock
// that a test moves by hand.
#pragma once

#include <chrono>
#include <csignal>

namespace ptztools {

class SessionClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~SessionClock() = default;
    virtual TimePoint now() = 0;
    virtual void sleepUntil(TimePoint when) = 0;
};

// With an interrupt flag (set from a signal handler), a sleep ends early
// once the flag is set.
class MonotonicClock final : public SessionClock {
public:
    explicit MonotonicClock(const volatile std::sig_atomic_t *interrupt = nullptr)
        : interrupt_(interrupt)
    {
    }
    TimePoint now() override;
    void sleepUntil(TimePoint when) override;

private:
    const volatile std::sig_atomic_t *interrupt_;
};

} // namespace ptztools
