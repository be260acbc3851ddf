// The host speed that gives each of the driver's speed steps, by step, from
// the probe: what a host sends to have the camera turn at a chosen step
// (the moves to a position, the calibration's timed turns).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "driver_probe.h"

namespace ptztools {

inline constexpr int kDriverSpeedSteps = 16;

struct StepSpeeds {
    // None: no host speed the driver takes reaches the step.
    std::array<std::optional<int32_t>, kDriverSpeedSteps> pan{}, tilt{};

    static StepSpeeds fromProbe(const AxisSteps &panSteps, const AxisSteps &tiltSteps)
    {
        StepSpeeds out;
        auto fill = [](auto &table, const AxisSteps &axis) {
            for (const StepRange &r : axis.steps)
                if (r.step >= 0 && r.step < kDriverSpeedSteps)
                    table[static_cast<std::size_t>(r.step)] = r.first;
        };
        fill(out.pan, panSteps);
        fill(out.tilt, tiltSteps);
        return out;
    }

    // The signed host speed of `direction` (+1, -1, 0) at `step`; none when
    // the step is not reached.
    static std::optional<int32_t>
    of(const std::array<std::optional<int32_t>, kDriverSpeedSteps> &table, int direction, int step)
    {
        if (direction == 0)
            return 0;
        if (step < 0 || step >= kDriverSpeedSteps || !table[static_cast<std::size_t>(step)])
            return std::nullopt;
        return (direction > 0 ? 1 : -1) * *table[static_cast<std::size_t>(step)];
    }
};

} // namespace ptztools
