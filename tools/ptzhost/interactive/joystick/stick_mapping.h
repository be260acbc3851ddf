// From a stick's deflection to a speed step of the loaded driver: the
// deadzone and the response curve here; the shaped deflection then goes to
// a step by the rule every front end shares (StepLadder, step_ladder.h).
#pragma once

#include "step_ladder.h"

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

} // namespace ptztools
