// The dome the position tests run against: the speed steps of a typical
// fast dome, an endless pan, a tilt from straight down to horizontal, a
// four-second zoom from 48° to 2.4°.
#pragma once

#include "calibration.h"

namespace ptztools::testing {

inline CameraCalibration testDome()
{
    CameraCalibration c;
    c.panDegreesPerSecond = {0.10,  0.21,  0.47,  1.00,  3.19,  7.06,  12.01,  18.27,
                             26.54, 35.55, 44.97, 57.52, 71.63, 86.02, 103.10, 120.24};
    c.tiltDegreesPerSecond = c.panDegreesPerSecond;
    c.tiltRange = {-90.0, 0.0};
    c.zoomSeconds = 4.0;
    c.wideFieldOfView = 48.0;
    c.teleFieldOfView = 2.4;
    return c;
}

} // namespace ptztools::testing
