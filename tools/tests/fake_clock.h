// A clock that moves only when the session sleeps.
#pragma once

#include "session_clock.h"

namespace ptztools {

class FakeClock final : public SessionClock {
public:
    TimePoint now() override { return now_; }
    void sleepUntil(TimePoint when) override
    {
        if (when > now_)
            now_ = when;
    }
    void advance(std::chrono::milliseconds by) { now_ += by; }

private:
    TimePoint now_{};
};

} // namespace ptztools
