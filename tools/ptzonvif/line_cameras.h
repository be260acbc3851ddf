// The cameras of one line, driven through the host session on the event
// loop: each continuous move arms a deadline after which the camera is
// stopped unless a newer move renewed it. (While anything moves, the
// session's refresh timer re-sends it at the timer interval.) A line that
// fails ends the gateway through `portFailed`, which stops every camera
// first.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "asio.h"
#include "camera_control.h"
#include "host_session.h"
#include "session_log.h"

namespace ptzonvif {

class LineCameras final : public CameraControl {
public:
    using PortFailed = std::function<void(const std::string &)>;

    LineCameras(boost::asio::io_context &io, ptztools::HostSession &session,
                const SessionLog &results, PortFailed portFailed);

    void continuousMove(int camera, int32_t pan, int32_t tilt, int32_t zoom,
                        std::chrono::milliseconds timeout) override;
    void stop(int camera, bool panTilt, bool zoom) override;
    int32_t gotoPreset(int camera, int32_t preset) override;
    int32_t setPreset(int camera, int32_t preset) override;
    MotionState motion(int camera) const override;

private:
    struct Motion {
        int32_t pan = 0, tilt = 0, zoom = 0;
        std::unique_ptr<boost::asio::steady_timer> deadline;
        unsigned generation = 0; // tells a stale deadline from the current one
    };

    void move(int camera, int32_t pan, int32_t tilt, int32_t zoom);
    int32_t execute(int camera, int32_t command, int32_t value);
    Motion &motionOf(int camera);

    boost::asio::io_context &io_;
    ptztools::HostSession &session_;
    const SessionLog &results_;
    PortFailed portFailed_;
    std::map<int, Motion> motions_;
};

} // namespace ptzonvif
