#include "move_planner.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ptztools {
namespace {

using Micros = std::chrono::microseconds;

double secondsOf(Micros t) { return std::chrono::duration<double>(t).count(); }

Micros microsOf(double seconds)
{
    return Micros(static_cast<Micros::rep>(std::max(0.0, seconds) * 1e6));
}

// One axis's part in the next step: a direction and a step, and when the
// planner wants to be asked again for it.
struct AxisStep {
    int direction = 0;
    int step = 0;
    double askAgain = 1e9; // seconds
    bool done = true;
};

// `distance`: degrees from where the axis will be once a telegram sent now
// is complete, to the target. `speed(step)` in degrees a second.
// `direction`, `step`: what the axis was last told.
AxisStep planAxis(double distance, int direction, int step, const std::function<double(int)> &speed,
                  const MoveTiming &timing)
{
    AxisStep out;
    const double away = std::abs(distance);
    const double latency = secondsOf(timing.latency);
    const double period = secondsOf(timing.period);
    // Close enough: a move of the slowest step for as long as a telegram
    // takes would miss by more than it mends.
    if (away <= std::max(timing.tolerance / 4, speed(0) * latency))
        return out;
    out.done = false;
    out.direction = distance > 0 ? 1 : -1;
    // The approach: the fastest step whose stop, off by the jitter, still
    // lands within the tolerance.
    int approach = 0;
    for (int s = kSpeedSteps - 1; s > 0; --s)
        if (speed(s) * secondsOf(timing.jitter) <= timing.tolerance) {
            approach = s;
            break;
        }
    // Long enough at the approach step for a late switch to it not to count.
    const double approachWay = speed(approach) * (2 * latency + period);
    if (away > approachWay) {
        // The bulk: the fastest step that cannot run past the approach
        // before the planner is asked again and its answer is on the line.
        int bulk = approach;
        for (int s = kSpeedSteps - 1; s > approach; --s)
            if (speed(s) * (period + latency) <= away - approachWay) {
                bulk = s;
                break;
            }
        if (bulk != approach) {
            out.step = bulk;
            out.askAgain = std::min(period, (away - approachWay) / speed(bulk));
            return out;
        }
    }
    // The approach itself, or a short way: the fastest step whose stop,
    // asked for a latency ahead, is not due yet; the stop is due when the
    // way is covered. An axis already on its way at a step between that and
    // the approach step keeps it: no telegram until the stop.
    int slower = approach;
    while (slower > 0 && away / speed(slower) < latency)
        --slower;
    out.step = direction == out.direction && step >= slower && step <= approach ? step : slower;
    out.askAgain = away / speed(out.step);
    return out;
}

} // namespace

double panDistance(const CameraCalibration &calibration, double from, double to)
{
    if (calibration.panRange)
        return std::clamp(to, calibration.panRange->min, calibration.panRange->max) - from;
    return wrapPan(to - from);
}

MoveStep planMove(const MotionModel &model, MotionModel::Time now, const MoveTarget &target,
                  const MoveTiming &timing)
{
    const CameraCalibration &c = model.calibration();
    // Where the camera will be when what is sent now is on the line.
    const Position ahead = model.position(now + timing.latency);
    MoveStep out;
    double askAgain = 1e9;
    bool done = true;

    AxisStep pan;
    if (target.pan)
        pan = planAxis(
            panDistance(c, ahead.pan, *target.pan), model.motion().panDirection,
            model.motion().panStep, [&model](int s) { return model.panSpeed(s); }, timing);
    AxisStep tilt;
    if (target.tilt)
        tilt = planAxis(
            std::clamp(*target.tilt, c.tiltRange.min, c.tiltRange.max) - ahead.tilt,
            model.motion().tiltDirection, model.motion().tiltStep,
            [&model](int s) { return model.tiltSpeed(s); }, timing);
    for (const AxisStep *axis : {&pan, &tilt}) {
        askAgain = std::min(askAgain, axis->askAgain);
        done = done && axis->done;
    }
    out.motion.panDirection = pan.direction;
    out.motion.panStep = pan.step;
    out.motion.tiltDirection = tilt.direction;
    out.motion.tiltStep = tilt.step;

    if (target.zoom) {
        const double way = std::clamp(*target.zoom, 0.0, 1.0) - ahead.zoom;
        const double perSecond = 1.0 / c.zoomSeconds;
        // The zoom has one speed: it runs until the way is covered.
        if (std::abs(way) > perSecond * secondsOf(timing.latency) / 2) {
            out.motion.zoomDirection = way > 0 ? 1 : -1;
            askAgain = std::min(askAgain, std::abs(way) / perSecond);
            done = false;
        }
    }
    out.done = done;
    out.askAgain = done ? Micros(0) : microsOf(askAgain);
    return out;
}

} // namespace ptztools
