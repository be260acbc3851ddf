// A host's estimate of where one dome points: the motion model, and the
// telegrams written to the line that are not complete on it yet. A
// telegram counts from the moment it is complete on the line, which may be
// a little after the host wrote it (another telegram ahead of it, the wire
// time itself); until then the camera goes on as it was.
#pragma once

#include <deque>
#include <optional>

#include "motion_model.h"

namespace ptztools {

struct AxesMoving {
    bool panTilt = false;
    bool zoom = false;
};

class CameraEstimate {
public:
    using Time = MotionModel::Time;

    CameraEstimate(const CameraCalibration &calibration, Position start, Time at);

    // A pan/tilt or a zoom telegram written, complete on the line at
    // `complete`. Telegrams come in the order they go out.
    void panTilt(int panDirection, int panStep, int tiltDirection, int tiltStep, Time complete);
    void zoom(int direction, Time complete);
    // The camera is known to be at `position` at `at` (homed): what was
    // complete by then is taken into account first.
    void setPosition(Position position, Time at);
    // Takes what is complete by `now` into the model for good (called as
    // time goes on, so that the telegrams on their way stay few).
    void settle(Time now);

    // The model with what is complete by `now`.
    MotionModel at(Time now) const;
    // The model with every telegram written, complete or not: what the
    // camera will be doing once the line has carried them.
    MotionModel ahead() const;
    // The time the last telegram written is complete, when that is after
    // `now`.
    std::optional<Time> onTheLineUntil(Time now) const;

    Position position(Time now) const { return at(now).position(now); }
    // An axis moves while a telegram for it is on its way or the model
    // says it turns.
    AxesMoving moving(Time now) const;
    const CameraCalibration &calibration() const { return model_.calibration(); }

private:
    struct Written {
        Time complete;
        bool zoom = false; // a zoom telegram, else a pan/tilt one
        CameraMotion motion;
    };
    static void apply(MotionModel &model, const Written &telegram);

    MotionModel model_;
    std::deque<Written> onTheLine_;
};

} // namespace ptztools
