// Moves to a position on a dome that reports none, run as timed continuous
// moves against the motion model: a fast step for the bulk of the way, a
// slow step for the approach, and the stop timed from the model, so that the
// final error comes from how exactly the stop's telegram is timed on the
// line, not from the top speed.
//
// The planner is asked again and again while the move runs (at the latest
// when it says): each time it looks at where the model says the camera will
// be once a telegram sent now is complete on the line, and says what to
// tell the camera now. Since the model is driven by the times at which the
// telegrams were really complete, a telegram that left late is made up for
// at the next question.
#pragma once

#include <chrono>
#include <optional>

#include "motion_model.h"

namespace ptztools {

struct MoveTarget {
    std::optional<double> pan;  // degrees; none: pan stays as it is
    std::optional<double> tilt; // degrees
    std::optional<double> zoom; // 0..1
};

struct MoveTiming {
    // From a call to its telegram being complete on the line: about one
    // telegram time on a quiet line (27 ms at 9600 baud).
    std::chrono::microseconds latency{27000};
    // How far off that may be: the error of a stop is this times the speed
    // of the approach step, which is chosen to keep it under `tolerance`.
    std::chrono::microseconds jitter{30000};
    // Degrees (pan, tilt) the approach may miss by.
    double tolerance = 0.25;
    // How often the planner is asked at the most during the bulk of a move.
    std::chrono::microseconds period{50000};
};

struct MoveStep {
    CameraMotion motion;                // what the camera is to be told now
    std::chrono::microseconds askAgain; // when to ask again at the latest
    bool done = false;                  // every axis is where it was sent: motion is all stops
};

// The next step of a move to `target` at `now`.
MoveStep planMove(const MotionModel &model, MotionModel::Time now, const MoveTarget &target,
                  const MoveTiming &timing = {});

// The way from `from` to `to` for the camera's pan: the shorter way round
// on an endless pan, within the end stops otherwise.
double panDistance(const CameraCalibration &calibration, double from, double to);

} // namespace ptztools
