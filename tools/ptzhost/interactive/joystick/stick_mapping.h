// From a stick's deflection to a speed step of the loaded driver: the
// deadzone, the response curve, and the steps the driver reaches on an axis
// as the probe found them, each with a host speed that gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "driver_probe.h"

namespace ptztools {

inline constexpr double kDefaultDeadzone = 0.08; // of the travel from the centre

enum class StickCurve {
    Linear,      // the speed steps spread evenly over the travel
    Exponential, // slow steps take more of the travel: fine control near the centre
};

// How steep the exponential curve is: e^(k t) - 1 over e^k - 1. With 3, half
// the travel beyond the deadzone gives 18 % of the speed range.
inline constexpr double kExponentialSteepness = 3.0;

struct StickShape {
    double deadzone = kDefaultDeadzone;
    StickCurve curve = StickCurve::Linear;
};

// The travel beyond the deadzone through the curve, with the deflection's
// sign: 0 inside the deadzone, +-1 at full deflection (and beyond, where a
// worn stick overshoots).
double shapedDeflection(double deflection, const StickShape &shape);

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

    // The rung for the size of a shaped deflection: none for 0; the travel
    // divided evenly among the rungs, so that full deflection gives the top.
    std::optional<Rung> rungFor(double shaped) const;
    const Rung &top() const { return rungs_.back(); }
    const std::vector<Rung> &rungs() const { return rungs_; }

private:
    std::vector<Rung> rungs_;
};

} // namespace ptztools
