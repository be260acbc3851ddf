// From a magnitude to a speed step of the loaded driver, the one rule for
// every front end: a joystick's shaped deflection (ptzhost --joystick) and
// an ONVIF velocity (ptzonvif) alike. The magnitudes (0, 1] are cut into as
// many equal bands as the driver has speed steps that a host speed reaches,
// slowest first, each band closed at its top: a magnitude up to 1/N gives
// the slowest step, one above (N-1)/N the fastest, 1 the fastest. So the
// magnitude a step stands for, (k+1)/N, gives that step back, and 1 needs no
// special case. Each band gives the lowest host speed of its step, as the
// probe found it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "driver_probe.h"

namespace ptztools {

// The speed steps that the driver reaches on one axis, slowest first.
class StepLadder {
public:
    struct Rung {
        int step = 0;
        int32_t speed = 0; // a host speed that gives this step (the lowest one)
        bool operator==(const Rung &) const = default;
    };

    // The steps the probe found a host speed for, up to maxStep (all of
    // them without). Throws SetupError when none is left.
    StepLadder(const AxisSteps &probed, std::optional<int> maxStep);

    // The rung for a magnitude, whatever its sign: none for 0 (and for a
    // NaN from a broken reading); beyond 1, the top.
    std::optional<Rung> rungFor(double magnitude) const;
    const Rung &top() const { return rungs_.back(); }
    const std::vector<Rung> &rungs() const { return rungs_; }

private:
    std::vector<Rung> rungs_;
};

} // namespace ptztools
