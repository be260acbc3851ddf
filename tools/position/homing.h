// Homing a dome that reports no position: driving the axes that have end
// stops against them makes the estimate exact there, as far as the
// mechanics allow.
//
// - Tilt runs at its fastest step to its upper end stop (tilt_range_degrees'
//   second value, horizontal on most domes) for as long as the whole range
//   takes, and a margin: wherever it started, it is there then.
// - Zoom runs to its wide end for zoom_seconds and the margin.
// - A pan with end stops runs to its lower end stop the same way. An
//   endless pan has none: it stays where it is, and that direction is its
//   zero, unless a home position was set (the pan it held then).
//
// Homing takes as long as its longest axis: up to a few seconds on a fast
// dome. It runs at start with home_on_start, on request, and, as the
// gateway decides, while a camera is idle (docs/ptzonvif.md).
#pragma once

#include <chrono>

#include "motion_model.h"

namespace ptztools {

struct Homing {
    CameraMotion motion;                // sent at the start, a stop after `duration`
    std::chrono::milliseconds duration; // until every driven axis is at its end stop
    Position reached;                   // where the camera is then
};

// `panHome`: the pan the estimate holds for an endless pan once homed (0,
// or the pan of the home position set); the pan then is not driven.
Homing planHoming(const CameraCalibration &calibration, double panHome = 0.0);

} // namespace ptztools
