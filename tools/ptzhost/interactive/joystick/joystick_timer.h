// The joystick's timer on the event loop: reads the controller when the
// steering asks (every 20 ms, and when a held-back motion falls due) and
// hands each outcome to the front end.
#pragma once

#include <chrono>
#include <functional>

#include "asio.h"
#include "joystick_steering.h"

namespace ptztools {

class JoystickTimer {
public:
    using Tick = std::function<void(std::chrono::milliseconds now)>;

    // `start` is the front end's time zero; `now` counts from it.
    JoystickTimer(asio::io_context &io, JoystickSteering &steering,
                  std::chrono::steady_clock::time_point start)
        : timer_(io), steering_(steering), start_(start)
    {
    }
    // Calls `tick` at once and then whenever the steering is due, until
    // stop(). `tick` polls the steering and makes its calls.
    void start(Tick tick)
    {
        tick_ = std::move(tick);
        arm(std::chrono::steady_clock::now());
    }
    void stop()
    {
        tick_ = nullptr;
        timer_.cancel();
    }

private:
    void arm(std::chrono::steady_clock::time_point when)
    {
        timer_.expires_at(when);
        timer_.async_wait([this](const boost::system::error_code &error) {
            if (error || !tick_)
                return;
            auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start_);
            tick_(now);
            if (tick_)
                arm(start_ + steering_.nextPoll(now));
        });
    }

    asio::steady_timer timer_;
    JoystickSteering &steering_;
    std::chrono::steady_clock::time_point start_;
    Tick tick_;
};

} // namespace ptztools
