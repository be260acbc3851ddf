/*
 * Estimates where a camera is while commands are still being sent. panTilt and zoom queue each
 * command with the time its last byte is out, and settle moves those that are due into model_. The
 * const methods replay the queue on a copy, so asking about a time changes nothing. Commands must
 * be queued in order of completion, because the loops stop at the first later one and
 * onTheLineUntil looks only at the last.
 */
#include "camera_estimate.h"

namespace ptztools {

CameraEstimate::CameraEstimate(const CameraCalibration &calibration, Position start, Time at)
    : model_(calibration, start, at)
{
    model_.setPosition(start, at); // into the calibrated ranges
}

void CameraEstimate::apply(MotionModel &model, const Written &t)
{
    if (t.zoom)
        model.zoom(t.motion.zoomDirection, t.complete);
    else
        model.panTilt(t.motion.panDirection, t.motion.panStep, t.motion.tiltDirection,
                      t.motion.tiltStep, t.complete);
}

void CameraEstimate::panTilt(int panDirection, int panStep, int tiltDirection, int tiltStep,
                             Time complete)
{
    Written t{complete, false, {}};
    t.motion.panDirection = panDirection;
    t.motion.panStep = panStep;
    t.motion.tiltDirection = tiltDirection;
    t.motion.tiltStep = tiltStep;
    onTheLine_.push_back(t);
}

void CameraEstimate::zoom(int direction, Time complete)
{
    Written t{complete, true, {}};
    t.motion.zoomDirection = direction;
    onTheLine_.push_back(t);
}

void CameraEstimate::settle(Time now)
{
    // A command that completes exactly at now counts as arrived, here as in at().
    while (!onTheLine_.empty() && onTheLine_.front().complete <= now) {
        apply(model_, onTheLine_.front());
        onTheLine_.pop_front();
    }
}

void CameraEstimate::setPosition(Position position, Time at)
{
    // Due commands go in first, so that the new position is set on top of their motion; those
    // still on the line apply after it.
    settle(at);
    model_.setPosition(position, at);
}

MotionModel CameraEstimate::at(Time now) const
{
    MotionModel model = model_;
    for (const Written &t : onTheLine_) {
        if (t.complete > now)
            break;
        apply(model, t);
    }
    return model;
}

MotionModel CameraEstimate::ahead() const
{
    // Applies the whole queue whatever the time: the motion once all that was written has arrived.
    MotionModel model = model_;
    for (const Written &t : onTheLine_)
        apply(model, t);
    return model;
}

std::optional<CameraEstimate::Time> CameraEstimate::onTheLineUntil(Time now) const
{
    if (onTheLine_.empty() || onTheLine_.back().complete <= now)
        return std::nullopt;
    return onTheLine_.back().complete;
}

AxesMoving CameraEstimate::moving(Time now) const
{
    const MotionModel model = at(now);
    AxesMoving out{model.panTiltMoving(now), model.zoomMoving(now)};
    // A command on its way marks its axes as moving even when it is a stop, since the camera has
    // yet to receive it.
    for (const Written &t : onTheLine_)
        if (t.complete > now)
            (t.zoom ? out.zoom : out.panTilt) = true;
    return out;
}

} // namespace ptztools
