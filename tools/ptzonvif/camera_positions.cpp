#include "camera_positions.h"

#include <algorithm>
#include <cstdio>

#include "homing.h"
#include "velocity_map.h"

namespace ptzonvif {
namespace {

using ptztools::CameraMotion;
using ptztools::MoveTarget;
using ptztools::Position;

// A move to a position takes some ten telegrams; one that needs far more
// is not converging (a camera that does not do as told, a clock gone
// wrong) and ends rather than run on.
constexpr int kMostTelegramsPerMove = 400;
// How long the line scheduler may hold a call, at the most, before the
// move counts its motion as not sent (the line carries some 36 telegrams a
// second; a few cameras' stops and refreshes go first).
constexpr std::chrono::milliseconds kLinePatience{2000};
// How often the step looks again for the telegrams of a call held back.
constexpr std::chrono::milliseconds kLineLook{5};

std::string positionText(const Position &p)
{
    char text[96];
    std::snprintf(text, sizeof text, "pan %.2f°, tilt %.2f°, zoom %.3f", p.pan, p.tilt, p.zoom);
    return text;
}

} // namespace

struct CameraPositions::Camera {
    explicit Camera(boost::asio::io_context &io) : timer(io) {}

    enum class Job { None, Homing, Move };
    enum class Homing { Start, Running, Stopping };

    boost::asio::steady_timer timer;
    unsigned generation = 0; // tells a stale timer from the current one
    Job job = Job::None;
    Homing phase = Homing::Start;
    ptztools::Homing homing{};
    Time homingEnds{};
    std::optional<MoveTarget> target; // the move, or the one after the homing
    int telegrams = 0;                // steps sent in this move
    std::optional<CameraMotion> sent; // sent, its telegrams not seen on the line yet
    Time lastSent{};                  // renewed before the gateway's deadline for moves ends
    Position home;
    std::map<int32_t, PresetPlace> presets;
};

CameraPositions::CameraPositions(boost::asio::io_context &io, CameraControl &cameras,
                                 PositionTracker &tracker, StepSpeeds speeds,
                                 std::chrono::milliseconds maxMove, ptztools::MoveTiming timing,
                                 Log log)
    : io_(io), cameras_(cameras), tracker_(tracker), speeds_(speeds), maxMove_(maxMove),
      timing_(timing), log_(std::move(log))
{
}

CameraPositions::~CameraPositions() = default;

const ptztools::CameraCalibration *CameraPositions::calibration(int camera) const
{
    const ptztools::CameraEstimate *estimate = tracker_.find(camera);
    return estimate == nullptr ? nullptr : &estimate->calibration();
}

CameraPositions::Camera &CameraPositions::cameraOf(int camera) const
{
    auto &slot = state_[camera];
    if (!slot) {
        slot = std::make_unique<Camera>(io_);
        if (const auto *c = calibration(camera))
            slot->home = ptztools::planHoming(*c).reached;
    }
    return *slot;
}

Position CameraPositions::position(int camera) const
{
    return tracker_.find(camera)->position(std::chrono::steady_clock::now());
}

ptztools::AxesMoving CameraPositions::moving(int camera) const
{
    ptztools::AxesMoving out = tracker_.find(camera)->moving(std::chrono::steady_clock::now());
    const Camera &c = cameraOf(camera);
    if (c.job == Camera::Job::Homing)
        out.panTilt = out.zoom = true;
    if (c.job == Camera::Job::Move && c.target) {
        out.panTilt = out.panTilt || c.target->pan || c.target->tilt;
        out.zoom = out.zoom || c.target->zoom.has_value();
    }
    return out;
}

void CameraPositions::cancel(int camera)
{
    Camera &c = cameraOf(camera);
    if (c.job != Camera::Job::None)
        log_("camera " + std::to_string(camera) + ": the move to a position gives way, at " +
             positionText(position(camera)));
    ++c.generation;
    c.timer.cancel();
    endRunning(camera, "gave way to another move");
}

void CameraPositions::endRunning(int camera, const std::string &why)
{
    Camera &c = cameraOf(camera);
    const bool running = c.job != Camera::Job::None;
    c.job = Camera::Job::None;
    c.target.reset();
    if (running && listener_.jobEnded)
        listener_.jobEnded(camera, {false, why});
}

void CameraPositions::presetsChanged(int camera) const
{
    if (listener_.presetsChanged)
        listener_.presetsChanged(camera);
}

void CameraPositions::moveTo(int camera, const MoveTarget &target)
{
    Camera &c = cameraOf(camera);
    ++c.generation;
    c.timer.cancel();
    endRunning(camera, "gave way to another move");
    c.job = Camera::Job::Move;
    c.target = target;
    c.telegrams = 0;
    c.sent.reset();
    step(camera);
}

void CameraPositions::moveBy(int camera, double pan, double tilt, double zoom)
{
    const ptztools::CameraCalibration &cal = *calibration(camera);
    const Position from = position(camera);
    MoveTarget target;
    target.pan = cal.panRange ? std::clamp(from.pan + pan, cal.panRange->min, cal.panRange->max)
                              : ptztools::wrapPan(from.pan + pan);
    target.tilt = std::clamp(from.tilt + tilt, cal.tiltRange.min, cal.tiltRange.max);
    target.zoom = std::clamp(from.zoom + zoom, 0.0, 1.0);
    moveTo(camera, target);
}

void CameraPositions::home(int camera, std::optional<MoveTarget> then)
{
    Camera &c = cameraOf(camera);
    ++c.generation;
    c.timer.cancel();
    endRunning(camera, "gave way to another move");
    // An endless pan is not driven: it keeps the pan it has.
    c.homing = ptztools::planHoming(*calibration(camera), position(camera).pan);
    c.job = Camera::Job::Homing;
    c.phase = Camera::Homing::Start;
    c.target = then;
    c.telegrams = 0;
    c.sent.reset();
    log_("camera " + std::to_string(camera) + ": homing for " +
         std::to_string(c.homing.duration.count()) + " ms");
    step(camera);
}

Position CameraPositions::homePosition(int camera) const { return cameraOf(camera).home; }

void CameraPositions::setHome(int camera)
{
    Camera &c = cameraOf(camera);
    ptztools::CameraEstimate &estimate = *tracker_.find(camera);
    const Time now = std::chrono::steady_clock::now();
    const Position here = estimate.position(now);
    c.home = here;
    if (estimate.calibration().panEndless()) {
        estimate.setPosition({0.0, here.tilt, here.zoom}, now);
        for (auto &[token, preset] : c.presets)
            preset.position.pan = ptztools::wrapPan(preset.position.pan - here.pan);
        c.home.pan = 0.0;
    }
    log_("camera " + std::to_string(camera) + ": home set at " + positionText(here) +
         (estimate.calibration().panEndless() ? ", now pan 0" : ""));
}

void CameraPositions::gotoHome(int camera)
{
    const Position h = homePosition(camera);
    home(camera, MoveTarget{h.pan, h.tilt, h.zoom});
}

const std::map<int32_t, PresetPlace> &CameraPositions::presets(int camera) const
{
    return cameraOf(camera).presets;
}

void CameraPositions::setPreset(int camera, int32_t token, std::string name)
{
    const Position here = position(camera);
    log_("camera " + std::to_string(camera) + ": preset " + std::to_string(token) + " at " +
         positionText(here));
    cameraOf(camera).presets[token] = {std::move(name), here};
    presetsChanged(camera);
}

bool CameraPositions::removePreset(int camera, int32_t token)
{
    if (cameraOf(camera).presets.erase(token) == 0)
        return false;
    presetsChanged(camera);
    return true;
}

bool CameraPositions::gotoPreset(int camera, int32_t token)
{
    const auto &presets = cameraOf(camera).presets;
    const auto found = presets.find(token);
    if (found == presets.end())
        return false;
    const Position p = found->second.position;
    moveTo(camera, MoveTarget{p.pan, p.tilt, p.zoom});
    return true;
}

bool CameraPositions::send(int camera, const CameraMotion &motion)
{
    const auto pan = StepSpeeds::of(speeds_.pan, motion.panDirection, motion.panStep);
    const auto tilt = StepSpeeds::of(speeds_.tilt, motion.tiltDirection, motion.tiltStep);
    if (!pan || !tilt)
        return false;
    Camera &c = cameraOf(camera);
    c.lastSent = std::chrono::steady_clock::now();
    c.sent = motion;
    cameras_.continuousMove(camera, *pan, *tilt, VelocityMap::zoom(motion.zoomDirection), maxMove_);
    return true;
}

bool CameraPositions::awaitingLine(int camera, Time now)
{
    Camera &c = cameraOf(camera);
    if (!c.sent)
        return false;
    if (tracker_.find(camera)->ahead().motion() == *c.sent) {
        c.sent.reset();
        return false;
    }
    if (now - c.lastSent > kLinePatience) {
        c.sent.reset();
        finish(camera, "move ended: the motion sent never reached the line");
        return true;
    }
    askAgainAt(camera, now + kLineLook);
    return true;
}

void CameraPositions::askAgainAt(int camera, Time at)
{
    Camera &c = cameraOf(camera);
    c.timer.expires_at(at);
    c.timer.async_wait(
        [this, camera, generation = c.generation](const boost::system::error_code &e) {
            if (e || cameraOf(camera).generation != generation)
                return;
            step(camera);
        });
}

void CameraPositions::finish(int camera, const std::string &why, bool reached)
{
    Camera &c = cameraOf(camera);
    ++c.generation;
    c.job = Camera::Job::None;
    c.target.reset();
    log_("camera " + std::to_string(camera) + ": " + why + ", at " +
         positionText(position(camera)));
    if (listener_.jobEnded)
        listener_.jobEnded(camera, {reached, why});
}

void CameraPositions::step(int camera)
{
    Camera &c = cameraOf(camera);
    ptztools::CameraEstimate *estimate = tracker_.find(camera);
    if (estimate == nullptr || c.job == Camera::Job::None)
        return;
    const Time now = std::chrono::steady_clock::now();
    if (awaitingLine(camera, now))
        return;
    if (const auto until = estimate->onTheLineUntil(now)) {
        askAgainAt(camera, *until);
        return;
    }
    // Before the gateway's deadline for a move stops it: the same motion
    // again.
    const Time renewal = c.lastSent + maxMove_ / 2;

    if (c.job == Camera::Job::Homing) {
        switch (c.phase) {
        case Camera::Homing::Start:
            if (!send(camera, c.homing.motion)) {
                finish(camera, "homing not started: the driver reaches no step for it");
                return;
            }
            c.phase = Camera::Homing::Running;
            c.homingEnds = now + c.homing.duration;
            askAgainAt(camera, std::min(c.homingEnds, c.lastSent + maxMove_ / 2));
            return;
        case Camera::Homing::Running:
            if (!(estimate->at(now).motion() == c.homing.motion)) {
                finish(camera, "homing ended before its end stops: the camera was stopped");
                return;
            }
            if (now < c.homingEnds) {
                if (now >= renewal)
                    send(camera, c.homing.motion);
                askAgainAt(camera, std::min(c.homingEnds, c.lastSent + maxMove_ / 2));
                return;
            }
            send(camera, CameraMotion{});
            c.phase = Camera::Homing::Stopping;
            askAgainAt(camera, now);
            return;
        case Camera::Homing::Stopping:
            estimate->setPosition(c.homing.reached, now);
            log_("camera " + std::to_string(camera) + ": homed at " +
                 positionText(c.homing.reached));
            if (!c.target) {
                finish(camera, "homing done", true);
                return;
            }
            c.job = Camera::Job::Move;
            c.telegrams = 0;
            break;
        }
    }

    const ptztools::MotionModel model = estimate->at(now);
    const ptztools::MoveStep plan = ptztools::planMove(model, now, *c.target, timing_);
    if (!(plan.motion == model.motion())) {
        if (++c.telegrams > kMostTelegramsPerMove) {
            send(camera, CameraMotion{});
            finish(camera,
                   "move given up after " + std::to_string(kMostTelegramsPerMove) + " steps");
            return;
        }
        if (!send(camera, plan.motion)) {
            finish(camera, "move ended: the driver reaches no step for it");
            return;
        }
        askAgainAt(camera, now);
        return;
    }
    if (plan.done) {
        finish(camera, "move done", true);
        return;
    }
    if (model.motion().moving() && now >= renewal) {
        send(camera, plan.motion);
        askAgainAt(camera, now);
        return;
    }
    const Time next = now + plan.askAgain;
    askAgainAt(camera, model.motion().moving() ? std::min(next, renewal) : next);
}

} // namespace ptzonvif
