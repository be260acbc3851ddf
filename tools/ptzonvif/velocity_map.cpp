#include "velocity_map.h"

#include <cmath>

namespace ptzonvif {
namespace {

std::optional<ptztools::StepLadder> ladderOf(const ptztools::AxisSteps &axis)
{
    for (const ptztools::StepRange &step : axis.steps)
        if (step.first)
            return ptztools::StepLadder(axis, std::nullopt);
    return std::nullopt;
}

std::vector<int32_t> speedsOf(const std::optional<ptztools::StepLadder> &steps)
{
    std::vector<int32_t> speeds;
    if (steps)
        for (const ptztools::StepLadder::Rung &rung : steps->rungs())
            speeds.push_back(rung.speed);
    return speeds;
}

} // namespace

VelocityMap::VelocityMap(const ptztools::AxisSteps &pan, const ptztools::AxisSteps &tilt)
    : pan_(ladderOf(pan)), tilt_(ladderOf(tilt)), panSpeeds_(speedsOf(pan_)),
      tiltSpeeds_(speedsOf(tilt_))
{
}

int32_t VelocityMap::map(const std::optional<ptztools::StepLadder> &steps, double velocity)
{
    if (!steps || !std::isfinite(velocity))
        return 0;
    const auto rung = steps->rungFor(velocity);
    if (!rung)
        return 0;
    return velocity < 0 ? -rung->speed : rung->speed;
}

std::optional<int> VelocityMap::step(const std::optional<ptztools::StepLadder> &steps,
                                     double velocity)
{
    if (!steps || !std::isfinite(velocity))
        return std::nullopt;
    const auto rung = steps->rungFor(velocity);
    if (!rung)
        return std::nullopt;
    return rung->step;
}

int32_t VelocityMap::zoom(double velocity)
{
    if (!std::isfinite(velocity) || velocity == 0.0)
        return 0;
    return velocity < 0 ? -1 : 1;
}

} // namespace ptzonvif
