/*
 * Tracks, per address, the state that the telegrams heard so far would leave a camera in, and
 * flags motions that look wrong. Each telegram goes through receive, which updates the commanded
 * state first and then passes it to moveDome, which moves a simulated dome if a calibration was
 * given. Stale motions show only as time passes, so check has to be called between telegrams too.
 * The append functions turn the resulting state into report text.
 */
#include "camera_model.h"

#include <charconv>
#include <cstdio>

namespace ptztools {

std::vector<CameraFlag> CameraModel::receive(const Telegram &t, MonitorTime now)
{
    std::vector<CameraFlag> flags;
    // The first telegram for an address creates its state here.
    CameraState &cam = cameras_[t.address];
    ++cam.telegrams[t.kind];
    bool movingTelegram = false;
    switch (t.kind) {
    case TelegramKind::PanTilt:
        cam.panTilt = t.motion;
        // A step counts as used only when its axis moves; a stopped axis may still carry a step
        // value.
        if (t.motion.panDirection != 0)
            cam.panSteps.insert(t.motion.panStep);
        if (t.motion.tiltDirection != 0)
            cam.tiltSteps.insert(t.motion.tiltStep);
        movingTelegram = t.motion.panDirection != 0 || t.motion.tiltDirection != 0;
        break;
    case TelegramKind::Zoom:
        cam.zoom = t.code == '8' ? 1 : -1;
        movingTelegram = true;
        break;
    case TelegramKind::Focus:
        cam.focus = t.code == 'E' ? "far" : "near";
        movingTelegram = true;
        break;
    case TelegramKind::ZoomFocusStop:
        // One telegram stops both drives: the camera cannot tell which was meant.
        cam.zoom = 0;
        cam.focus = "stop";
        break;
    case TelegramKind::MenuKey:
        if (t.code == '0' || t.code == 'C')
            cam.menuOpen = true;
        if (t.code == '1')
            cam.menuOpen = false;
        break;
    }
    // Tested after the switch, so it sees the menu state this telegram leaves. The motion is
    // recorded all the same; the flag only reports it.
    if (movingTelegram && cam.menuOpen)
        flags.push_back({t.address, "motion telegram while the menu is open (" + t.meaning + ")"});
    // A repeat of the same motion also restarts the clock and lets a later lapse be flagged again.
    // Focus telegrams do not renew it.
    if (t.kind == TelegramKind::PanTilt || t.kind == TelegramKind::Zoom) {
        cam.motionRenewed = now;
        cam.staleReported = false;
    }
    // Without a time, check skips this camera, so a stopped one is never called stale.
    if (!cam.moving())
        cam.motionRenewed.reset();
    moveDome(cam, t, now);
    return flags;
}

// Scales the copied calibration, so the caller's stays as it was. With a factor of 1.25, 10
// degrees per second becomes 12.5, while a zoom time of 5 s is divided, to 4 s.
void CameraModel::moveAsCalibrated(const LineCalibration &calibration, const DomeFaults &faults)
{
    calibration_ = calibration;
    faults_ = faults;
    if (faults.pacedBaud)
        pace_.emplace(*faults.pacedBaud);
    for (auto &[number, c] : calibration_.cameras) {
        for (double &speed : c.panDegreesPerSecond)
            speed *= faults.speedFactor;
        for (double &speed : c.tiltDegreesPerSecond)
            speed *= faults.speedFactor;
        c.zoomSeconds /= faults.speedFactor;
    }
}

void CameraModel::moveDome(CameraState &cam, const Telegram &t, MonitorTime now)
{
    if (calibration_.cameras.empty())
        return;
    // Every telegram on the line paces the ones after it, whoever it is for.
    MonitorTime heard = now;
    if (pace_) {
        pace_->wrote(t.bytes.size(), now);
        heard = std::max(now, pace_->done());
    }
    // The dome is made at the camera's first telegram after calibration, starting from the default
    // position. Text that is no number leaves -1 for the lookup.
    if (!cam.dome) {
        int number = -1;
        std::from_chars(t.address.data(), t.address.data() + t.address.size(), number);
        const CameraCalibration *c = calibration_.find(number);
        if (c == nullptr)
            return;
        cam.dome.emplace(*c, Position{}, now);
    }
    // Takes cam.zoom as receive has just set it, so moveDome must run after the switch there.
    if (t.kind == TelegramKind::PanTilt || t.kind == TelegramKind::Zoom ||
        t.kind == TelegramKind::ZoomFocusStop)
        cam.domeLater.push_back({heard + faults_.delay, t.kind, t.motion, cam.zoom});
    // What has taken effect by now, in the order heard: the model is then
    // at `now` or before, where the report asks it.
    while (!cam.domeLater.empty() && cam.domeLater.front().at <= now) {
        // Each motion is applied at its own due time, not at now: heard at 1000 ms with a 200 ms
        // delay, it counts from 1200 even if handled at 1500. The reference is dead after
        // pop_front.
        const CameraState::DomeMotion &m = cam.domeLater.front();
        if (m.kind == TelegramKind::PanTilt)
            cam.dome->panTilt(m.panTilt.panDirection, m.panTilt.panStep, m.panTilt.tiltDirection,
                              m.panTilt.tiltStep, m.at);
        else
            cam.dome->zoom(m.zoom, m.at);
        cam.domeLater.pop_front();
    }
}

// Flags each lapse once, until a new motion telegram clears staleReported.
std::vector<CameraFlag> CameraModel::check(MonitorTime now)
{
    std::vector<CameraFlag> flags;
    for (auto &[address, cam] : cameras_) {
        if (!cam.moving() || !cam.motionRenewed || cam.staleReported)
            continue;
        auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - *cam.motionRenewed);
        // Exactly twice the interval still passes: at 1500 ms, an age of 3000 is accepted and 3001
        // is flagged. Fractions of a millisecond are cut off first.
        if (age <= 2 * interval_)
            continue;
        cam.staleReported = true;
        flags.push_back({address, "motion not renewed for " + std::to_string(age.count()) +
                                      " ms, more than twice the " +
                                      std::to_string(interval_.count()) +
                                      " ms timer interval: the host lost its refresh or its stop"});
    }
    return flags;
}

std::string describeState(const CameraState &s)
{
    std::string out;
    out.reserve(96);
    appendState(out, s);
    return out;
}

void appendState(std::string &out, const CameraState &s)
{
    out += s.menuOpen ? "menu open" : "menu closed";
    const auto &m = s.panTilt;
    if (m.panDirection == 0) {
        out += ", pan stop";
    } else {
        out += m.panDirection < 0 ? ", pan left step " : ", pan right step ";
        out += std::to_string(m.panStep);
    }
    if (m.tiltDirection == 0) {
        out += ", tilt stop";
    } else {
        out += m.tiltDirection < 0 ? ", tilt down step " : ", tilt up step ";
        out += std::to_string(m.tiltStep);
    }
    out += s.zoom == 0 ? ", zoom stop" : s.zoom > 0 ? ", zoom in" : ", zoom out";
    out += ", focus ";
    out += s.focus;
}

// Adds nothing for a camera without a dome, so callers need not test for a calibration.
void appendPosition(std::string &out, const CameraState &s, MonitorTime now)
{
    if (!s.dome)
        return;
    const Position p = s.dome->position(now);
    char text[96];
    std::snprintf(text, sizeof text, ", at pan %.2f°, tilt %.2f°, zoom %.3f", p.pan, p.tilt,
                  p.zoom);
    out += text;
}

} // namespace ptztools
