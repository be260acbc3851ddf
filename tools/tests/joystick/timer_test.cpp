// The joystick's timer on the event loop: a first reading at once, then
// none after stop(). (How often it reads in between is the steering's
// nextPoll, tested with the virtual controllers.)
#include <gtest/gtest.h>

#include "driver_probe.h"
#include "joystick_timer.h"
#include "linked_driver.h"

namespace ptztools {
namespace {

class CountingSource final : public ControllerSource {
public:
    explicit CountingSource(int &reads) : reads_(reads) {}
    ControllerReading read() override
    {
        ++reads_;
        return {};
    }

private:
    int &reads_;
};

TEST(JoystickTimer, ReadsAtOnceAndNotAfterStop)
{
    int reads = 0;
    const AxisSteps steps = probeSpeedSteps(linkedDriver(), Axis::Pan);
    JoystickSteering steering(std::make_unique<CountingSource>(reads), steps, steps, {});
    asio::io_context io;
    JoystickTimer timer(io, steering, std::chrono::steady_clock::now());
    int ticks = 0;
    timer.start([&](std::chrono::milliseconds now) {
        ++ticks;
        steering.poll(now, false);
        timer.stop();
    });
    io.run(); // returns once nothing is left to wait for: the timer stopped
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(reads, 1);

    timer.start([&](std::chrono::milliseconds) { ++ticks; });
    timer.stop();
    io.restart();
    io.run();
    EXPECT_EQ(ticks, 1) << "stopped before it fired";
}

} // namespace
} // namespace ptztools
