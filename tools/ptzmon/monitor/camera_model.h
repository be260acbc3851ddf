// The virtual camera: what every address on the line has been told, and the
// host faults that show in it (a motion left unrenewed, motion sent into an
// open menu).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

    bool moving() const
    {
        return panTilt.panDirection != 0 || panTilt.tiltDirection != 0 || zoom != 0;
    }
};

struct CameraFlag {
    std::string address;
    std::string message;
};

class CameraModel {
public:
    // A motion older than twice the host's timer interval counts as lost.
    explicit CameraModel(std::chrono::milliseconds timerInterval) : interval_(timerInterval) {}

    // Applies one telegram; returns what looks wrong about it.
    std::vector<CameraFlag> receive(const Telegram &telegram, MonitorTime now);
    // Flags the motions that have not been renewed in time (each once).
    std::vector<CameraFlag> check(MonitorTime now);

    const std::map<std::string, CameraState> &cameras() const { return cameras_; }
    std::chrono::milliseconds timerInterval() const { return interval_; }

private:
    std::chrono::milliseconds interval_;
    std::map<std::string, CameraState> cameras_;
};

// "menu closed, pan right step 6, tilt stop, zoom stop, focus far".
std::string describeState(const CameraState &state);
// The same, appended to `out` (said for every telegram: no string of its own).
void appendState(std::string &out, const CameraState &state);

} // namespace ptztools
