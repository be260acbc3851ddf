#include "stick_mapping.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "setup_error.h"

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

StepLadder::StepLadder(const AxisSteps &probed, std::optional<int> maxStep)
{
    for (const StepRange &range : probed.steps)
        if (range.first && (!maxStep || range.step <= *maxStep))
            rungs_.push_back({range.step, *range.first});
    if (rungs_.empty())
        throw SetupError(maxStep
                             ? "the driver reaches no speed step up to " + std::to_string(*maxStep)
                             : std::string("the driver reaches no speed step"));
}

std::optional<StepLadder::Rung> StepLadder::rungFor(double shaped) const
{
    double size = std::abs(shaped);
    if (!(size > 0))
        return std::nullopt;
    auto count = static_cast<double>(rungs_.size());
    auto index = static_cast<std::size_t>(std::min(std::floor(size * count), count - 1));
    return rungs_[index];
}

} // namespace ptztools
