// Maps ONVIF's generic velocity space (-1 to 1 on each axis) onto the host
// speeds of the loaded driver, by the rule every front end shares
// (StepLadder, step_ladder.h): the magnitudes (0, 1] in as many equal bands
// as the driver has speed steps that a host speed reaches, a magnitude of 1
// the top step and the smallest one the slowest. The step tables are the
// ones the probe reads from the driver itself. Zoom follows the sign only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "driver_probe.h"
#include "step_ladder.h"

namespace ptzonvif {

class VelocityMap {
public:
    // An axis the driver reaches no step on never moves.
    VelocityMap(const ptztools::AxisSteps &pan, const ptztools::AxisSteps &tilt);

    int32_t pan(double velocity) const { return map(pan_, velocity); }
    int32_t tilt(double velocity) const { return map(tilt_, velocity); }
    static int32_t zoom(double velocity);
    // The driver's speed step a velocity gives (none for 0), for showing.
    std::optional<int> panStep(double velocity) const { return step(pan_, velocity); }
    std::optional<int> tiltStep(double velocity) const { return step(tilt_, velocity); }

    // The host speed of every step reached, slowest first.
    const std::vector<int32_t> &panSpeeds() const { return panSpeeds_; }
    const std::vector<int32_t> &tiltSpeeds() const { return tiltSpeeds_; }

private:
    static int32_t map(const std::optional<ptztools::StepLadder> &steps, double velocity);
    static std::optional<int> step(const std::optional<ptztools::StepLadder> &steps,
                                   double velocity);

    std::optional<ptztools::StepLadder> pan_, tilt_;
    std::vector<int32_t> panSpeeds_, tiltSpeeds_;
};

} // namespace ptzonvif
