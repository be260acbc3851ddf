#include "stick_mapping.h"

#include <algorithm>
#include <cmath>

namespace ptztools {

double shapedDeflection(double deflection, const StickShape &shape)
{
    double size = std::min(std::abs(deflection), 1.0);
    if (!(size > shape.deadzone)) // also a NaN from a broken reading
        return 0;
    double travel = (size - shape.deadzone) / (1 - shape.deadzone);
    if (shape.curve == StickCurve::Exponential)
        travel = std::expm1(kExponentialSteepness * travel) / std::expm1(kExponentialSteepness);
    return deflection < 0 ? -travel : travel;
}

} // namespace ptztools
