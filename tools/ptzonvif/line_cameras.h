// The cameras of one line, driven through the host session on the event
// loop, each call when the line scheduler gives it its turn (a stop first;
// a newer move replaces one not made yet): each continuous move arms a
// deadline after which the camera is stopped unless a newer move renewed
// it. (While anything moves, the
// session's refresh timer re-sends it at the timer interval.) A line that
// fails ends the gateway through `portFailed`, which stops every camera
// first.
//
// A stop is a promise: it puts a stop on the line for every axis asked,
// also for a camera the gateway believes idle. The gateway cannot know what
// a camera does after a crash or a restart of the gateway, or after another
// host on the line moved it, and the driver sends no stop for an axis it
// believes idle (move 0 0 0 after no move sends nothing). So pan and tilt
// believed idle are first moved at the slowest pan step for one telegram,
// which the driver then stops; zoom believed idle gets the lens stop,
// which stops zoom and focus alike (the focus command with 0, which the
// driver always sends).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "asio.h"
#include "camera_control.h"
#include "host_session.h"
#include "line_scheduler.h"

namespace ptzonvif {

class LineCameras final : public CameraControl {
public:
    using PortFailed = std::function<void(const std::string &)>;

    // `slowestPan`: the host speed of the driver's slowest pan step.
    LineCameras(boost::asio::io_context &io, ptztools::HostSession &session,
                ptztools::LineScheduler &scheduler, PortFailed portFailed, int32_t slowestPan);

    void continuousMove(int camera, int32_t pan, int32_t tilt, int32_t zoom,
                        std::chrono::milliseconds timeout) override;
    void stop(int camera, bool panTilt, bool zoom) override;
    int32_t gotoPreset(int camera, int32_t preset) override;
    int32_t setPreset(int camera, int32_t preset) override;
    MotionState motion(int camera) const override;
    // One focus telegram: the lens focuses one way (by the sign) until the
    // lens stop, which `direction` 0 sends; the driver does not repeat it.
    void focus(int camera, int direction);
    std::optional<std::string> lineDown() const override { return down_; }

    // The line is lost: each camera moving is stopped on the session (the
    // stops cannot reach the line; the camera's state is now unknown), and
    // its deadline cancelled.
    void lineLost(const std::string &why);
    // The line is back: every camera in `unknown` (those that moved) gets
    // the promised stop.
    void lineRestored(const std::vector<int> &unknown);

private:
    struct Speeds {
        int32_t pan = 0, tilt = 0, zoom = 0;
    };
    struct Motion {
        int32_t pan = 0, tilt = 0, zoom = 0; // what the client wants
        Speeds made;                         // what the driver was last told
        std::unique_ptr<boost::asio::steady_timer> deadline;
        unsigned generation = 0; // tells a stale deadline from the current one
    };

    // The camera's wanted motion, made when its turn comes.
    void want(int camera, int32_t pan, int32_t tilt, int32_t zoom);
    // Makes a motion now. False when the line failed (and `portFailed` was
    // told).
    bool make(int camera, int32_t pan, int32_t tilt, int32_t zoom);
    int32_t execute(int camera, int32_t command, int32_t value);
    Motion &motionOf(int camera);

    boost::asio::io_context &io_;
    ptztools::HostSession &session_;
    ptztools::LineScheduler &scheduler_;
    PortFailed portFailed_;
    int32_t slowestPan_;
    std::map<int, Motion> motions_;
    std::optional<std::string> down_;
};

} // namespace ptzonvif
