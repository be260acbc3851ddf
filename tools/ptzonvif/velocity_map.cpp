#include "velocity_map.h"

#include <algorithm>
#include <cmath>

namespace ptzonvif {
namespace {

std::vector<int32_t> speedsOf(const ptztools::AxisSteps &axis)
{
    std::vector<int32_t> speeds;
    for (const ptztools::StepRange &step : axis.steps)
        if (step.first)
            speeds.push_back(*step.first);
    return speeds;
}

} // namespace

VelocityMap::VelocityMap(const ptztools::AxisSteps &pan, const ptztools::AxisSteps &tilt)
    : panSpeeds_(speedsOf(pan)), tiltSpeeds_(speedsOf(tilt))
{
}

int32_t VelocityMap::map(const std::vector<int32_t> &speeds, double velocity)
{
    if (!std::isfinite(velocity) || velocity == 0.0 || speeds.empty())
        return 0;
    const double magnitude = std::min(std::fabs(velocity), 1.0);
    const auto bands = static_cast<double>(speeds.size());
    auto band = static_cast<std::size_t>(std::ceil(magnitude * bands));
    band = std::clamp<std::size_t>(band, 1, speeds.size());
    const int32_t speed = speeds[band - 1];
    return velocity < 0 ? -speed : speed;
}

int32_t VelocityMap::zoom(double velocity)
{
    if (!std::isfinite(velocity) || velocity == 0.0)
        return 0;
    return velocity < 0 ? -1 : 1;
}

} // namespace ptzonvif
