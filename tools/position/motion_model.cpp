/*
 * Dead reckoning: a position, the time it holds for and the motion told since then are kept
 * together, and later positions are worked out from the three on demand. Queries extrapolate on a
 * copy; telegrams and setPosition() first move the kept position and time forward, then change the
 * motion or the position. Turning is judged from the extrapolated position, so an axis at its end
 * stop counts as still though its direction is set.
 */
#include "motion_model.h"

#include <algorithm>
#include <cmath>

namespace ptztools {
namespace {

// Keeps a step usable as an index into the speed tables: -1 becomes 0, and a step past the last
// becomes the last.
int clampStep(int step) { return std::clamp(step, 0, kSpeedSteps - 1); }

int sign(int direction) { return direction > 0 ? 1 : direction < 0 ? -1 : 0; }

double seconds(MotionModel::Time from, MotionModel::Time to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

double wrapPan(double degrees)
{
    // fmod keeps the sign of its first operand, hence the added turn below: -190 gives -10, then
    // 350, then 170. 180 gives 0 and so -180.
    double wrapped = std::fmod(degrees + 180.0, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

MotionModel::MotionModel(const CameraCalibration &calibration, Position start, Time at)
    : calibration_(calibration), position_(start), time_(at)
{
}

double MotionModel::panSpeed(int step) const
{
    return calibration_.panDegreesPerSecond[static_cast<std::size_t>(clampStep(step))];
}

double MotionModel::tiltSpeed(int step) const
{
    return calibration_.tiltDegreesPerSecond[static_cast<std::size_t>(clampStep(step))];
}

double fieldOfView(const CameraCalibration &c, double zoom)
{
    const double z = std::clamp(zoom, 0.0, 1.0);
    // Equal zoom ways change the view by equal factors: from 48 to 2.4 degrees, z = 0.5 gives
    // about 10.7, not the mean 25.2.
    return c.wideFieldOfView * std::pow(c.teleFieldOfView / c.wideFieldOfView, z);
}

double MotionModel::fieldOfView(double zoom) const
{
    return ptztools::fieldOfView(calibration_, zoom);
}

Position MotionModel::advanced(Time at) const
{
    Position p = position_;
    // A time before time_ counts as no time passed, so an axis is not run backwards.
    const double dt = std::max(0.0, seconds(time_, at));
    if (dt == 0.0)
        return p;
    p.pan += motion_.panDirection * panSpeed(motion_.panStep) * dt;
    if (calibration_.panRange)
        p.pan = std::clamp(p.pan, calibration_.panRange->min, calibration_.panRange->max);
    else
        p.pan = wrapPan(p.pan);
    p.tilt += motion_.tiltDirection * tiltSpeed(motion_.tiltStep) * dt;
    p.tilt = std::clamp(p.tilt, calibration_.tiltRange.min, calibration_.tiltRange.max);
    // With zoomSeconds 4, one second of zooming in adds 0.25. zoomSeconds is a divisor and must
    // not be zero.
    p.zoom += motion_.zoomDirection * dt / calibration_.zoomSeconds;
    p.zoom = std::clamp(p.zoom, 0.0, 1.0);
    return p;
}

void MotionModel::advanceTo(Time at)
{
    if (at <= time_)
        return;
    position_ = advanced(at);
    time_ = at;
}

void MotionModel::panTilt(int panDirection, int panStep, int tiltDirection, int tiltStep, Time at)
{
    // The way up to `at` has to be booked at the old speeds before the motion changes; the other
    // order would apply the new speeds to time already gone.
    advanceTo(at);
    motion_.panDirection = sign(panDirection);
    // A stopped axis has step 0 whatever the telegram carried, so that equal states compare equal
    // as CameraMotion.
    motion_.panStep = motion_.panDirection == 0 ? 0 : clampStep(panStep);
    motion_.tiltDirection = sign(tiltDirection);
    motion_.tiltStep = motion_.tiltDirection == 0 ? 0 : clampStep(tiltStep);
}

void MotionModel::zoom(int direction, Time at)
{
    advanceTo(at);
    motion_.zoomDirection = sign(direction);
}

void MotionModel::setPosition(Position position, Time at)
{
    // The position reached here is overwritten, but time_ must move on: otherwise the next query
    // would add the way since the old time to the new position.
    advanceTo(at);
    position_ = position;
    position_.pan = calibration_.panRange ? std::clamp(position.pan, calibration_.panRange->min,
                                                       calibration_.panRange->max)
                                          : wrapPan(position.pan);
    position_.tilt =
        std::clamp(position.tilt, calibration_.tiltRange.min, calibration_.tiltRange.max);
    position_.zoom = std::clamp(position.zoom, 0.0, 1.0);
}

Position MotionModel::position(Time at) const { return advanced(std::max(at, time_)); }

bool MotionModel::panTiltMoving(Time at) const
{
    const Position p = position(at);
    const auto &c = calibration_;
    // The clamp in advanced() puts an axis exactly on its end stop, so the strict comparison turns
    // false there. An endless pan turns for as long as it has a direction.
    const bool panTurns = motion_.panDirection != 0 &&
                          (!c.panRange || (motion_.panDirection > 0 ? p.pan < c.panRange->max
                                                                    : p.pan > c.panRange->min));
    const bool tiltTurns =
        motion_.tiltDirection != 0 &&
        (motion_.tiltDirection > 0 ? p.tilt < c.tiltRange.max : p.tilt > c.tiltRange.min);
    return panTurns || tiltTurns;
}

bool MotionModel::zoomMoving(Time at) const
{
    const Position p = position(at);
    return motion_.zoomDirection != 0 && (motion_.zoomDirection > 0 ? p.zoom < 1.0 : p.zoom > 0.0);
}

} // namespace ptztools
