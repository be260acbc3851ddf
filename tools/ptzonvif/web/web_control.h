// The cameras as the control page and the JSON API steer them: a motion
// lasts only while its steerer keeps saying so.
//
// A page holds a motion by renewing it (every 250 ms); when no renewal has
// come for `renewal` (750 ms) the camera is stopped. A motion from the JSON
// API carries its own duration instead. Whoever steers, no motion runs
// longer than `maxMove` without a release in between: the camera is stopped
// and the page that held it must let go before it moves it again. When a
// page goes (its socket closed) the cameras it was moving are stopped.
//
// One camera, several steerers: the last to move it wins, and every page is
// told each change of every camera's motion, with who moves it.
//
// The presets of a calibrated camera (CameraPositions) are offered to every
// page, and a page or the API recalls one: the gateway's own move to a
// position, with an end of its own, which no renewal holds. A move or a stop
// of any steerer takes the camera over from it; a page that goes leaves it
// running to its end. Every page is told when a camera's presets change.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "asio.h"
#include "camera_positions.h"
#include "line_cameras.h"
#include "velocity_map.h"

namespace ptzonvif {

// A deflection on each axis, −1 to 1; focus and zoom by their sign.
struct Deflection {
    double pan = 0, tilt = 0, zoom = 0, focus = 0;
    bool operator==(const Deflection &) const = default;
};

struct HoldSettings {
    std::chrono::milliseconds renewEvery{250}; // what the page is told to do
    std::chrono::milliseconds renewal{750};    // no renewal this long: stop
    std::chrono::milliseconds maxMove{10000};
    // A page's move or stop takes a camera over from the gateway's own move
    // to a position (or homing), which must not go on steering it.
    std::function<void(int camera)> takeOver;
};

class WebControl {
public:
    using Send = std::function<void(const std::string &)>;
    using Steerer = int;
    static constexpr Steerer kApi = 0; // the JSON API

    // Why a recall is refused, with the HTTP status the JSON API answers.
    struct Refusal {
        unsigned status;
        std::string message;
    };

    // `positions`: none when no camera has a calibration.
    WebControl(boost::asio::io_context &io, LineCameras &cameras, const VelocityMap &velocity,
               std::vector<int> cameraNumbers, HoldSettings settings,
               CameraPositions *positions = nullptr);
    ~WebControl();
    WebControl(const WebControl &) = delete;
    WebControl &operator=(const WebControl &) = delete;

    // A page: told its greeting and every camera's motion at once.
    Steerer attach(Send send);
    // The page went: the cameras it moves stop.
    void detach(Steerer page);
    // One message from a page (JSON text); a bad one gets an error message.
    void received(Steerer page, std::string_view text);

    bool knows(int camera) const;
    // A move of the JSON API, ending by itself after `duration` (at most
    // maxMove, which the caller checks).
    void moveFor(int camera, const Deflection &deflection, std::chrono::milliseconds duration);
    // A stop on the line for every axis, whatever the gateway believes.
    void stop(int camera, const std::string &why);
    // The move to preset `preset` of a calibrated camera; nothing moves when
    // it is refused.
    std::optional<Refusal> recall(int camera, Steerer by, int32_t preset);

    // A calibrated camera's presets ([{"number": 1, "name": "Gate"}, ...]);
    // null for a camera whose position the gateway does not keep.
    nlohmann::json presetList(int camera) const;

    // Every camera's motion, as the JSON API and the pages show it.
    nlohmann::json cameraState(int camera, Steerer viewer) const;
    const std::vector<int> &cameras() const { return cameraNumbers_; }
    const HoldSettings &settings() const { return settings_; }
    // To every page.
    void broadcast(const nlohmann::json &message);
    bool anyPage() const { return !pages_.empty(); }
    // The gateway is leaving, through its exit policy, which stops every
    // camera: from now on nothing here moves or stops one, and the
    // positions (which go first) tell this control nothing more.
    void shutDown();

private:
    struct Hold {
        Steerer by = -1; // -1: nobody
        int32_t pan = 0, tilt = 0, zoom = 0;
        int focus = 0;
        Deflection deflection;
        std::chrono::steady_clock::time_point started; // the motion from rest
        std::unique_ptr<boost::asio::steady_timer> deadline;
        std::string ended; // why the last motion ended
        // The preset whose move runs, by its token and name.
        std::optional<int32_t> recalled;
        std::string recalledName;
        bool moving() const { return pan != 0 || tilt != 0 || zoom != 0 || focus != 0; }
    };

    void hold(int camera, Steerer by, const Deflection &deflection,
              std::chrono::milliseconds lease);
    // Ends a held motion with the telegrams it needs: a stop for what moves.
    void release(int camera, const std::string &why);
    void armDeadline(int camera, std::chrono::steady_clock::time_point at);
    void told(int camera);
    void sendTo(Steerer page, const nlohmann::json &message);
    void refuse(Steerer page, const std::string &why);
    std::string nameOf(Steerer by, Steerer viewer) const;
    void recallEnded(int camera, const JobEnd &end);
    void presetsChanged(int camera);

    boost::asio::io_context &io_;
    LineCameras &cameras_;
    const VelocityMap &velocity_;
    std::vector<int> cameraNumbers_;
    HoldSettings settings_;
    CameraPositions *positions_;
    std::map<int, Hold> holds_;
    std::map<Steerer, Send> pages_;
    std::set<std::pair<Steerer, int>> mustRelease_; // pages that reached maxMove, by camera
    Steerer nextPage_ = 1;
    bool shutDown_ = false;
};

} // namespace ptzonvif
