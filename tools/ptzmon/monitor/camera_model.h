// The virtual camera: what every address on the line has been told, and the
// host faults that show in it (a motion left unrenewed, motion sent into an
// open menu).
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calibration.h"
#include "line_pace.h"
#include "motion_model.h"
#include "telegram.h"

namespace ptztools {

using MonitorTime = std::chrono::steady_clock::time_point;

struct CameraState {
    bool menuOpen = false;
    PanTiltMotion panTilt;                    // directions 0 when stopped
    int zoom = 0;                             // +1 in, -1 out, 0 stop
    std::string focus = "none yet";           // last focus drive: far, near, stop
    std::optional<MonitorTime> motionRenewed; // last moving pan/tilt or zoom telegram
    bool staleReported = false;

    // Telegrams per kind, and the speed steps that came in.
    std::map<TelegramKind, int> telegrams;
    std::set<int> panSteps, tiltSteps;

    // Where the camera points, for a calibrated virtual camera: its motion
    // model, moved by what it heard, and what it heard that takes effect
    // only later (a slow dome).
    std::optional<MotionModel> dome;
    struct DomeMotion {
        MonitorTime at;
        TelegramKind kind;
        PanTiltMotion panTilt;
        int zoom;
    };
    std::deque<DomeMotion> domeLater;

    bool moving() const
    {
        return panTilt.panDirection != 0 || panTilt.tiltDirection != 0 || zoom != 0;
    }
};

struct CameraFlag {
    std::string address;
    std::string message;
};

// How a calibrated virtual camera differs from its calibration, to show
// how an estimate drifts: its speeds off by a factor, and each telegram
// taking effect a while after it was heard.
struct DomeFaults {
    double speedFactor = 1.0; // 1.03: 3 % faster than calibrated
    std::chrono::milliseconds delay{0};
    // The bytes come without the line's pace (a pseudo-terminal, a TCP
    // port): each telegram takes effect when its last byte would have been
    // out on a line at this baud rate, after the bytes heard before it.
    std::optional<int> pacedBaud;
};

class CameraModel {
public:
    // A motion older than twice the host's timer interval counts as lost.
    explicit CameraModel(std::chrono::milliseconds timerInterval) : interval_(timerInterval) {}

    // From now on every camera the calibration names moves as a dome with
    // that calibration (and those faults) would, starting at pan 0, tilt 0,
    // zoom 0 when it hears its first telegram.
    void moveAsCalibrated(const LineCalibration &calibration, const DomeFaults &faults);

    // Applies one telegram; returns what looks wrong about it.
    std::vector<CameraFlag> receive(const Telegram &telegram, MonitorTime now);
    // Flags the motions that have not been renewed in time (each once).
    std::vector<CameraFlag> check(MonitorTime now);

    const std::map<std::string, CameraState> &cameras() const { return cameras_; }
    std::chrono::milliseconds timerInterval() const { return interval_; }

private:
    void moveDome(CameraState &camera, const Telegram &telegram, MonitorTime now);

    std::chrono::milliseconds interval_;
    std::map<std::string, CameraState> cameras_;
    LineCalibration calibration_; // with the faults applied
    DomeFaults faults_;
    std::optional<LinePace> pace_; // with faults_.pacedBaud
};

// "menu closed, pan right step 6, tilt stop, zoom stop, focus far".
std::string describeState(const CameraState &state);
// The same, appended to `out` (said for every telegram: no string of its own).
void appendState(std::string &out, const CameraState &state);
// ", at pan 12.0°, tilt -4.5°, zoom 0.25" for a calibrated camera at `now`;
// nothing for another.
void appendPosition(std::string &out, const CameraState &state, MonitorTime now);

} // namespace ptztools
