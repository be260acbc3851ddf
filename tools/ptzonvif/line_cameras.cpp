/*
 * Keeps for each camera the speeds last wished for and the speeds the driver last took, and moves
 * the cameras over one shared line. Moves and stops record the wish at once and queue a job with
 * the scheduler; when its turn comes, make() sends the speeds and records them as made. Presets
 * and focus skip the queue and go straight through execute(). A line failure is kept in down_
 * until lineRestored() clears it.
 */
#include "line_cameras.h"

#include "panasonic_wv_cs850_old.h"
#include "port_error.h"

namespace ptzonvif {
namespace {

// A video host's preset commands: go to, and set.
constexpr int32_t kGotoPreset = KIVDLL_COMMAND_PRESET_102;
constexpr int32_t kSetPreset = KIVDLL_COMMAND_PRESET_103;
// The focus command; with 0 the driver always sends the lens stop.
constexpr int32_t kFocus = KIVDLL_COMMAND_FOCUS;

} // namespace

LineCameras::LineCameras(boost::asio::io_context &io, ptztools::HostSession &session,
                         ptztools::LineScheduler &scheduler, PortFailed portFailed,
                         int32_t slowestPan)
    : io_(io), session_(session), scheduler_(scheduler), portFailed_(std::move(portFailed)),
      slowestPan_(slowestPan)
{
}

LineCameras::Motion &LineCameras::motionOf(int camera)
{
    Motion &motion = motions_[camera];
    if (!motion.deadline)
        motion.deadline = std::make_unique<boost::asio::steady_timer>(io_);
    return motion;
}

bool LineCameras::make(int camera, int32_t pan, int32_t tilt, int32_t zoom)
{
    Motion &motion = motionOf(camera);
    try {
        session_.selectCamera(camera);
        if (!session_.move(pan, tilt, zoom).lineTookAll()) {
            // The line failed before: the call sent nothing.
            motion.pan = motion.tilt = motion.zoom = 0;
            // Counted as idle after a failure, so the next pan-tilt stop first sends the slowest
            // pan.
            motion.made = {};
            down_ = down_.value_or("the line failed");
            return false;
        }
    } catch (const ptztools::PortError &e) {
        motion.pan = motion.tilt = motion.zoom = 0;
        motion.made = {};
        down_ = down_.value_or(e.what());
        portFailed_(e.what());
        return false;
    }
    motion.made = {pan, tilt, zoom};
    return true;
}

void LineCameras::want(int camera, int32_t pan, int32_t tilt, int32_t zoom)
{
    Motion &motion = motionOf(camera);
    motion.pan = pan;
    motion.tilt = tilt;
    motion.zoom = zoom;
    const bool stop = pan == 0 && tilt == 0 && zoom == 0;
    scheduler_.request(
        camera, stop ? ptztools::LineScheduler::Kind::Stop : ptztools::LineScheduler::Kind::Motion,
        [this, camera, pan, tilt, zoom] { make(camera, pan, tilt, zoom); });
}

void LineCameras::continuousMove(int camera, int32_t pan, int32_t tilt, int32_t zoom,
                                 std::chrono::milliseconds timeout)
{
    want(camera, pan, tilt, zoom);
    Motion &motion = motionOf(camera);
    const unsigned generation = ++motion.generation;
    motion.deadline->cancel();
    if (pan == 0 && tilt == 0 && zoom == 0)
        return;
    motion.deadline->expires_after(timeout);
    // cancel() cannot recall a handler that is already queued, so the number decides: if a second
    // move raises generation from 1 to 2, the first move's handler holds 1, sees 2 and leaves the
    // new move alone.
    motion.deadline->async_wait([this, camera, generation](const boost::system::error_code &error) {
        Motion &m = motionOf(camera);
        if (error || m.generation != generation)
            return;
        if (m.pan != 0 || m.tilt != 0 || m.zoom != 0)
            want(camera, 0, 0, 0);
    });
}

void LineCameras::stop(int camera, bool panTilt, bool zoom)
{
    Motion &motion = motionOf(camera);
    const int32_t pan = panTilt ? 0 : motion.pan;
    const int32_t tilt = panTilt ? 0 : motion.tilt;
    const int32_t zoomSpeed = zoom ? 0 : motion.zoom;
    const bool stillMoving = pan != 0 || tilt != 0 || zoomSpeed != 0;
    // Only a full stop ends the deadline. With pan 5 and zoom 2, stopping pan and tilt alone
    // leaves zoom 2, and the running deadline must still stop it.
    if (!stillMoving) {
        ++motion.generation;
        motion.deadline->cancel();
    }
    motion.pan = pan;
    motion.tilt = tilt;
    motion.zoom = zoomSpeed;
    // A stop is sent also to an axis believed idle (see the header): what
    // the driver was last told decides, when the stop's turn comes.
    const auto kind =
        stillMoving ? ptztools::LineScheduler::Kind::Motion : ptztools::LineScheduler::Kind::Stop;
    scheduler_.request(camera, kind, [this, camera, panTilt, zoom, pan, tilt, zoomSpeed] {
        const Speeds made = motionOf(camera).made;
        const bool panTiltIdle = made.pan == 0 && made.tilt == 0;
        const bool zoomIdle = made.zoom == 0;
        // Pan and tilt already at zero first get the slowest pan, with the zoom unchanged, so that
        // the zero after it is a change for the driver. From {0, 0, 0} a stop of everything sends
        // the slowest pan, then zeros, then the focus stop.
        if (panTilt && panTiltIdle && !make(camera, slowestPan_, 0, made.zoom))
            return;
        if (!make(camera, pan, tilt, zoomSpeed))
            return;
        if (zoom && zoomIdle)
            execute(camera, kFocus, 0);
    });
}

int32_t LineCameras::execute(int camera, int32_t command, int32_t value)
{
    // Leaves the recorded motion as it is: a preset's travel does not show in motion().
    try {
        session_.selectCamera(camera);
        const ptztools::CallRecord record = session_.execute(command, value);
        if (!record.lineTookAll())
            down_ = down_.value_or("the line failed");
        return record.result.value_or(KIVDLL_RESULT_UNSUPPORTED);
    } catch (const ptztools::PortError &e) {
        down_ = down_.value_or(e.what());
        portFailed_(e.what());
        return KIVDLL_RESULT_UNSUPPORTED;
    }
}

void LineCameras::focus(int camera, int direction)
{
    // Only the sign counts: 7 gives 1, -3 gives -1, and 0 stops the lens.
    execute(camera, kFocus, direction > 0 ? 1 : direction < 0 ? -1 : 0);
}

void LineCameras::lineLost(const std::string &why)
{
    down_ = why;
    for (auto &[camera, motion] : motions_) {
        // Outdates every running deadline, so none asks for a stop of its own after the loss.
        ++motion.generation;
        motion.deadline->cancel();
        // Keeps the refreshes from re-sending a move the line cannot take;
        // the stop is owed once the line is back.
        if (motion.pan != 0 || motion.tilt != 0 || motion.zoom != 0)
            want(camera, 0, 0, 0);
    }
}

void LineCameras::lineRestored(const std::vector<int> &unknown)
{
    down_.reset();
    // Stops go before any other call on the line.
    for (const int camera : unknown)
        stop(camera, true, true);
}

int32_t LineCameras::gotoPreset(int camera, int32_t preset)
{
    return execute(camera, kGotoPreset, preset);
}

int32_t LineCameras::setPreset(int camera, int32_t preset)
{
    return execute(camera, kSetPreset, preset);
}

MotionState LineCameras::motion(int camera) const
{
    // find() and not motionOf(), so that asking adds no camera. The answer is the wished motion,
    // which may still be waiting for the line.
    const auto found = motions_.find(camera);
    if (found == motions_.end())
        return {};
    return {found->second.pan != 0 || found->second.tilt != 0, found->second.zoom != 0};
}

} // namespace ptzonvif
