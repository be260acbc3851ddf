// Maps ONVIF's generic velocity space (-1 to 1 on each axis) onto the host
// speeds of the loaded driver. The magnitudes (0, 1] are cut into as many
// equal bands as the driver has speed steps that a host speed reaches; each
// band gives the lowest host speed of its step, so a magnitude of 1 drives
// the top step and the smallest magnitude the slowest one. The step tables
// are the ones the probe reads from the driver itself. Zoom follows the
// sign only.
#pragma once

#include <cstdint>
#include <vector>

#include "driver_probe.h"

namespace ptzonvif {

class VelocityMap {
public:
    VelocityMap(const ptztools::AxisSteps &pan, const ptztools::AxisSteps &tilt);

    int32_t pan(double velocity) const { return map(panSpeeds_, velocity); }
    int32_t tilt(double velocity) const { return map(tiltSpeeds_, velocity); }
    static int32_t zoom(double velocity);

    // The host speed of every step reached, slowest first.
    const std::vector<int32_t> &panSpeeds() const { return panSpeeds_; }
    const std::vector<int32_t> &tiltSpeeds() const { return tiltSpeeds_; }

private:
    static int32_t map(const std::vector<int32_t> &speeds, double velocity);

    std::vector<int32_t> panSpeeds_;
    std::vector<int32_t> tiltSpeeds_;
};

} // namespace ptzonvif
