// What the ONVIF operations ask of the cameras on the line. The gateway's
// implementation drives the host session on the event loop; tests use a
// recording fake.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ptzonvif {

struct MotionState {
    bool panTilt = false;
    bool zoom = false;
};

class CameraControl {
public:
    virtual ~CameraControl() = default;
    // Host speeds as the driver takes them; the motion ends by itself after
    // `timeout` unless renewed.
    virtual void continuousMove(int camera, int32_t pan, int32_t tilt, int32_t zoom,
                                std::chrono::milliseconds timeout) = 0;
    virtual void stop(int camera, bool panTilt, bool zoom) = 0;
    // The driver's result for the preset command (0 handled, negative refused).
    virtual int32_t gotoPreset(int camera, int32_t preset) = 0;
    virtual int32_t setPreset(int camera, int32_t preset) = 0;
    virtual MotionState motion(int camera) const = 0;
    // Why the line to the cameras is down (a serial device server being
    // reconnected); nothing while it is up.
    virtual std::optional<std::string> lineDown() const { return std::nullopt; }
};

} // namespace ptzonvif
