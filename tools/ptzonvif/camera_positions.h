// Positions of the calibrated cameras of a line, for every front end of the
// gateway (the ONVIF operations, a web page): the estimate of where each
// points, moves to a position, presets and the home position, all kept
// here.
//
// A move to a position runs as timed continuous moves (move_planner.h)
// through the same CameraControl as ContinuousMove, so that its deadline
// and the stop policy hold for it too; the planner is asked again once each
// telegram is complete on the line and whenever it says. A ContinuousMove
// or a Stop (cancel) ends a move to a position where the camera is.
//
// Homing (homing.h) runs on start for the cameras whose calibration asks
// for it, and as the first half of GotoHome. It is never started on its
// own while a camera is idle: a camera turning away from what it watches,
// unasked, is worse than an estimate a homing would mend. A move asked for
// during a homing ends it; the estimate then stays the model's.
//
// Presets and the home position live as long as the gateway runs.
//
// A front end that shows the presets or a move's end (the control page)
// listens with `listen`: it is told when a camera's presets change and when
// a move to a position or a homing ends, is given up or gives way.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "asio.h"
#include "camera_control.h"
#include "camera_estimate.h"
#include "move_planner.h"
#include "position_tracker.h"
#include "step_speeds.h"

namespace ptzonvif {

using ptztools::StepSpeeds;

// Presets per camera when the driver numbers none.
inline constexpr int kPositionPresets = 64;

struct PresetPlace {
    std::string name;
    ptztools::Position position;
};

// How a move to a position (or a homing) ended.
struct JobEnd {
    bool reached = false; // the move's target, or the homing done
    std::string why;      // in the log's words: "move done", "gave way to another move", ...
};

class CameraPositions {
public:
    using Log = std::function<void(const std::string &)>;
    using Time = PositionTracker::Time;
    struct Listener {
        std::function<void(int camera)> presetsChanged;
        std::function<void(int camera, const JobEnd &end)> jobEnded;
    };

    CameraPositions(boost::asio::io_context &io, CameraControl &cameras, PositionTracker &tracker,
                    StepSpeeds speeds, std::chrono::milliseconds maxMove,
                    ptztools::MoveTiming timing, Log log);
    ~CameraPositions();
    CameraPositions(const CameraPositions &) = delete;
    CameraPositions &operator=(const CameraPositions &) = delete;

    // One listener (a later one replaces it); told on the loop, from within
    // the call that made the change.
    void listen(Listener listener) { listener_ = std::move(listener); }

    // The calibration of a camera whose position is kept; none for another
    // (every call below but this one is for a calibrated camera only).
    const ptztools::CameraCalibration *calibration(int camera) const;

    ptztools::Position position(int camera) const;
    // MOVING while a move to a position or a homing runs, or the estimate
    // says the axis turns or a telegram for it is on its way.
    ptztools::AxesMoving moving(int camera) const;

    // A move to `target`; axes it leaves out stop where they are.
    void moveTo(int camera, const ptztools::MoveTarget &target);
    // A move by so many degrees of pan and tilt and so much zoom from where
    // the camera is now.
    void moveBy(int camera, double pan, double tilt, double zoom);
    // A continuous move or a stop takes over: the move to a position (or
    // homing) ends without a telegram of its own.
    void cancel(int camera);

    // Runs the homing, then (when given) the move.
    void home(int camera, std::optional<ptztools::MoveTarget> then = std::nullopt);
    ptztools::Position homePosition(int camera) const;
    // The home is where the camera is now. On an endless pan this direction
    // becomes pan 0: the estimate and every preset are turned with it, so
    // that each preset still looks where it did.
    void setHome(int camera);
    // Homing, then the move to the home position.
    void gotoHome(int camera);

    // Presets by token; the names are the caller's.
    const std::map<int32_t, PresetPlace> &presets(int camera) const;
    // Stores where the camera is now (replacing a preset of that token).
    void setPreset(int camera, int32_t token, std::string name);
    bool removePreset(int camera, int32_t token);
    // False when no preset has this token.
    bool gotoPreset(int camera, int32_t token);

private:
    struct Camera;
    Camera &cameraOf(int camera) const;
    void step(int camera);
    // Tells the camera `motion` (the line scheduler may hold the call a
    // while); false when no host speed gives one of its steps.
    bool send(int camera, const ptztools::CameraMotion &motion);
    // While the telegrams of the motion sent last are not written yet:
    // true, and the step is asked again shortly; a motion that never shows
    // on the line ends the move.
    bool awaitingLine(int camera, Time now);
    void askAgainAt(int camera, Time at);
    void finish(int camera, const std::string &why, bool reached = false);
    // A job still running ends for the one about to start, or for a cancel.
    void endRunning(int camera, const std::string &why);
    void presetsChanged(int camera) const;

    boost::asio::io_context &io_;
    CameraControl &cameras_;
    PositionTracker &tracker_;
    StepSpeeds speeds_;
    std::chrono::milliseconds maxMove_;
    ptztools::MoveTiming timing_;
    Log log_;
    Listener listener_;
    mutable std::map<int, std::unique_ptr<Camera>> state_;
};

} // namespace ptzonvif
