// The joystick in the interactive mode's event loop: the controller source
// and what its readings mean, polled by a timer of the loop. SDL and XInput
// give no handle that a loop could wait on, so the loop's steady timer reads
// the controller every kJoystickPollPeriod (SDL_PollEvent pumps SDL's events
// then), and at the moment a motion held back by the interval falls due.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "controller_input.h"
#include "joystick_controller.h"

namespace ptztools {

inline constexpr std::chrono::milliseconds kJoystickPollPeriod{20};

class JoystickSteering {
public:
    JoystickSteering(std::unique_ptr<ControllerSource> source, const AxisSteps &pan,
                     const AxisSteps &tilt, const JoystickOptions &options)
        : source_(std::move(source)), controller_(pan, tilt, options)
    {
    }

    // Reads the controller; `menuOpen` is the host's menu mode.
    JoystickController::Outcome poll(std::chrono::milliseconds now, bool menuOpen)
    {
        return controller_.update(source_->read(), now, menuOpen);
    }
    // When the loop is to call poll() again.
    std::chrono::milliseconds nextPoll(std::chrono::milliseconds now) const
    {
        auto next = now + kJoystickPollPeriod;
        if (auto due = controller_.heldBackUntil(); due && *due < next)
            next = std::max(*due, now);
        return next;
    }
    std::vector<JoystickAction> halt(std::chrono::milliseconds now)
    {
        return controller_.halt(now);
    }
    const JoystickController &controller() const { return controller_; }

private:
    std::unique_ptr<ControllerSource> source_;
    JoystickController controller_;
};

} // namespace ptztools
