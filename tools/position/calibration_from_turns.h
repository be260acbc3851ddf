// A calibration from what a technician timed: known turns (a full pan
// turn, end stop to end stop on tilt) at chosen speed steps, the zoom from
// end to end, and the figures of the data sheet. The steps not timed are
// filled in along the shape of a typical dome's speed curve, scaled to the
// steps timed on either side (between two timed steps the scale runs
// evenly from the one to the other, beyond the last it stays): the more
// steps timed, the less is assumed.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "calibration.h"

namespace ptztools {

// The speed steps of a typical fast dome, degrees a second by step.
inline constexpr std::array<double, kSpeedSteps> kTypicalDomeSpeeds = {
    0.10,  0.21,  0.47,  1.00,  3.19,  7.06,  12.01,  18.27,
    26.54, 35.55, 44.97, 57.52, 71.63, 86.02, 103.10, 120.24};

struct TimedTurn {
    int step = 0;
    double degrees = 0.0; // the turn's way: 360 for a full pan turn
    double seconds = 0.0; // how long it took
};

// Degrees a second for every step. Throws CalibrationError when no turn is
// usable (a step outside 0 to 15, a way or a time that is not positive).
std::array<double, kSpeedSteps> speedsFromTurns(const std::vector<TimedTurn> &turns);

// The calibration file's text for `line`, in the keys readCalibration
// reads back.
std::string calibrationText(const LineCalibration &line);

} // namespace ptztools
