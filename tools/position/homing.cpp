#include "homing.h"

#include <algorithm>
#include <cmath>

namespace ptztools {
namespace {

// Beyond the time the calibration says an axis needs: its speeds are
// measured, not exact, and an axis held at its end stop waits harmlessly.
constexpr double kMargin = 1.2;
constexpr int kFastest = kSpeedSteps - 1;

} // namespace

Homing planHoming(const CameraCalibration &c, double panHome)
{
    Homing h;
    double seconds = c.zoomSeconds;
    h.motion.zoomDirection = -1;
    h.reached.zoom = 0.0;

    h.motion.tiltDirection = +1;
    h.motion.tiltStep = kFastest;
    h.reached.tilt = c.tiltRange.max;
    seconds =
        std::max(seconds, (c.tiltRange.max - c.tiltRange.min) / c.tiltDegreesPerSecond[kFastest]);

    if (c.panRange) {
        h.motion.panDirection = -1;
        h.motion.panStep = kFastest;
        h.reached.pan = c.panRange->min;
        seconds = std::max(seconds,
                           (c.panRange->max - c.panRange->min) / c.panDegreesPerSecond[kFastest]);
    } else {
        h.reached.pan = wrapPan(panHome);
    }
    h.duration = std::chrono::milliseconds(static_cast<long>(std::ceil(seconds * kMargin * 1000)));
    return h;
}

} // namespace ptztools
