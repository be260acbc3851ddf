/*
 * The probe's ranges are filtered once, and each lookup is then plain index arithmetic; since the
 * constructor refuses an empty list, rungFor() and top() need no check of their own.
 */
#include "step_ladder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "setup_error.h"

namespace ptztools {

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

std::optional<StepLadder::Rung> StepLadder::rungFor(double magnitude) const
{
    const double size = std::abs(magnitude);
    if (!(size > 0)) // also a NaN
        return std::nullopt;
    // Band k of N holds (k/N, (k+1)/N]: its top belongs to it.
    const auto bands = static_cast<double>(rungs_.size());
    const double band = std::ceil(std::min(size, 1.0) * bands);
    // With 4 rungs, 0.25 gives ceil(1.0) = 1 and so index 0, while 0.26 gives ceil(1.04) = 2 and
    // index 1.
    return rungs_[static_cast<std::size_t>(std::clamp(band, 1.0, bands)) - 1];
}

} // namespace ptztools
