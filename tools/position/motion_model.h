// Where a dome that reports no position points, estimated from what it was
// told and when: each axis moves at its speed step's calibrated speed from
// the moment its telegram was complete on the line until the next telegram
// for that axis was. Tilt stops at its end stops, pan wraps to -180..180
// when it turns endlessly (or stops at its end stops), and the zoom
// position, 0 at the wide end and 1 at the tele end, moves by 1/zoom_seconds
// a second while zooming.
//
// The same model is the gateway's estimate (from the telegrams it sent) and
// the virtual camera's truth (from the telegrams it heard).
#pragma once

#include <chrono>

#include "calibration.h"

namespace ptztools {

struct Position {
    double pan = 0.0;  // degrees, right of the pan zero is positive
    double tilt = 0.0; // degrees, 0 horizontal, up is positive
    double zoom = 0.0; // 0 wide end .. 1 tele end
    bool operator==(const Position &) const = default;
};

// What the camera was last told, per axis. Directions: pan +1 right, tilt
// +1 up, zoom +1 in (towards tele); 0 stopped. Steps 0 to 15.
struct CameraMotion {
    int panDirection = 0;
    int panStep = 0;
    int tiltDirection = 0;
    int tiltStep = 0;
    int zoomDirection = 0;

    bool moving() const { return panDirection != 0 || tiltDirection != 0 || zoomDirection != 0; }
    bool operator==(const CameraMotion &) const = default;
};

class MotionModel {
public:
    using Time = std::chrono::steady_clock::time_point;

    // A camera at rest at `start` from time `at` on.
    MotionModel(const CameraCalibration &calibration, Position start, Time at);

    // A pan/tilt telegram complete on the line at `at` (the directions and
    // steps it carries); a time before the last one counts as the last.
    void panTilt(int panDirection, int panStep, int tiltDirection, int tiltStep, Time at);
    // A zoom telegram (+1 in, -1 out) or a zoom stop, complete at `at`.
    void zoom(int direction, Time at);
    // The camera is known to be at `position` at `at` (homed, or set),
    // with its motion as it is.
    void setPosition(Position position, Time at);

    // Where the camera is at `at` (not before the last telegram's time).
    Position position(Time at) const;
    const CameraMotion &motion() const { return motion_; }
    // An axis stops on its own at an end stop: moving() says whether it is
    // still turning at `at`; panTiltMoving() and zoomMoving() say it for
    // pan or tilt, and for the zoom.
    bool moving(Time at) const { return panTiltMoving(at) || zoomMoving(at); }
    bool panTiltMoving(Time at) const;
    bool zoomMoving(Time at) const;
    // The time of the last telegram taken into account.
    Time time() const { return time_; }

    const CameraCalibration &calibration() const { return calibration_; }
    // The horizontal field of view at zoom position z: wide × (tele/wide)^z.
    double fieldOfView(double zoom) const;
    // Degrees a second of a pan or a tilt step.
    double panSpeed(int step) const;
    double tiltSpeed(int step) const;

private:
    void advanceTo(Time at);
    Position advanced(Time at) const;

    CameraCalibration calibration_;
    Position position_;
    Time time_;
    CameraMotion motion_;
};

// Pan to -180..180 (180 itself as -180).
double wrapPan(double degrees);
// The horizontal field of view of a calibrated dome at zoom position z:
// wide × (tele/wide)^z.
double fieldOfView(const CameraCalibration &calibration, double zoom);

} // namespace ptztools
