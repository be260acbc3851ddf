/*
 * Keeps one Hold per camera and turns page messages and API calls into motions with a deadline.
 * received() leads to hold(), stop(), release() or recall(); hold() sends what changed and re-arms
 * the camera's timer, and release() ends the motion when its holder lets go or goes away, or the
 * timer runs out. A recalled preset leaves the axes at zero, so moving() is false for it, and its
 * end arrives through recallEnded(). There is no lock: calls, timer handlers and position
 * callbacks must not run at the same time.
 */
#include "web_control.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace ptzonvif {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

int signOf(double value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

json stepOrNull(const std::optional<int> &step) { return step ? json(*step) : json(nullptr); }

// A deflection of a page's message: each axis a number from -1 to 1, 0 when
// left out; nullopt (and `problem` set) otherwise.
std::optional<Deflection> deflectionOf(const json &message, std::string &problem)
{
    Deflection d;
    const std::pair<const char *, double *> axes[] = {
        {"pan", &d.pan}, {"tilt", &d.tilt}, {"zoom", &d.zoom}, {"focus", &d.focus}};
    for (const auto &[name, value] : axes) {
        const auto found = message.find(name);
        if (found == message.end())
            continue;
        // The type is checked first, as get<double>() throws on a value that is not a number.
        if (!found->is_number() || !std::isfinite(found->get<double>()) ||
            std::abs(found->get<double>()) > 1.0) {
            problem = std::string("\"") + name + "\" is a number from -1 to 1";
            return std::nullopt;
        }
        *value = found->get<double>();
    }
    return d;
}

} // namespace

WebControl::WebControl(boost::asio::io_context &io, LineCameras &cameras,
                       const VelocityMap &velocity, std::vector<int> cameraNumbers,
                       HoldSettings settings, CameraPositions *positions)
    : io_(io), cameras_(cameras), velocity_(velocity), cameraNumbers_(std::move(cameraNumbers)),
      settings_(std::move(settings)), positions_(positions)
{
    // Every camera gets its Hold and timer here; knows() and the later holds_.at() calls rely on
    // it, and the timer pointer must stay non-null.
    for (const int camera : cameraNumbers_)
        holds_[camera].deadline = std::make_unique<boost::asio::steady_timer>(io_);
    if (positions_ != nullptr)
        positions_->listen({[this](int camera) { presetsChanged(camera); },
                            [this](int camera, const JobEnd &end) { recallEnded(camera, end); }});
}

WebControl::~WebControl()
{
    // The timer handlers hold `this`. A wait cancelled while pending completes with an error, and
    // its handler returns before using it.
    for (auto &[camera, hold] : holds_) {
        try {
            hold.deadline->cancel();
        } catch (const boost::system::system_error &) {
            // A timer the system cannot cancel goes with the control all the same.
        }
    }
}

void WebControl::shutDown()
{
    pages_.clear();
    for (auto &[camera, hold] : holds_) {
        hold.deadline->cancel();
        // The timer is kept across the reset, since a fresh Hold has none. The zeroed axes also
        // make an expiry already queued find nothing moving and return.
        auto deadline = std::move(hold.deadline);
        hold = Hold{};
        hold.deadline = std::move(deadline);
    }
    if (positions_ != nullptr)
        positions_->listen({});
    shutDown_ = true;
}

bool WebControl::knows(int camera) const { return holds_.count(camera) != 0; }

WebControl::Steerer WebControl::attach(Send send)
{
    // -1 is no page's number: pages count up from 1 and 0 is the JSON API. Calling detach() with
    // it does nothing.
    if (shutDown_)
        return -1;
    const Steerer page = nextPage_++;
    // Registered before the greeting, because sendTo() finds the page in this map.
    pages_[page] = std::move(send);
    // The presets by camera number, for the calibrated cameras only.
    json presets = json::object();
    for (const int camera : cameraNumbers_)
        if (json list = presetList(camera); !list.is_null())
            presets[std::to_string(camera)] = std::move(list);
    sendTo(page, {{"type", "hello"},
                  {"cameras", cameraNumbers_},
                  {"presets", presets},
                  {"renew_ms", settings_.renewEvery.count()},
                  {"max_move_ms", settings_.maxMove.count()}});
    for (const int camera : cameraNumbers_) {
        json state = cameraState(camera, page);
        state["type"] = "motion";
        sendTo(page, state);
    }
    return page;
}

void WebControl::detach(Steerer page)
{
    // The page is removed first, so the news of the stops below goes to the other pages and not to
    // the closed one. A second detach ends here.
    if (pages_.erase(page) == 0)
        return;
    for (const int camera : cameraNumbers_) {
        mustRelease_.erase({page, camera});
        // For a preset this page recalled, release() finds no axis moving and leaves the move
        // running.
        if (holds_.at(camera).by == page)
            release(camera, "the page closed");
    }
}

void WebControl::received(Steerer page, std::string_view text)
{
    if (shutDown_)
        return;
    // With exceptions off, bad JSON gives a discarded value, which is not an object and is refused
    // below.
    const json message = json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("type") || !message["type"].is_string())
        return refuse(page, "a message is a JSON object with a \"type\"");
    const std::string type = message["type"];
    std::optional<int> camera;
    if (const auto found = message.find("camera"); found != message.end()) {
        if (!found->is_number_integer() || !knows(found->get<int>()))
            return refuse(page, "no camera " + found->dump() + " on this line");
        camera = found->get<int>();
    }
    // Handled before the check for a camera, since a stop may leave it out. It needs no hold: any
    // page stops a motion, whoever steers it.
    if (type == "stop") {
        // Stop on every camera, or on the one named.
        for (const int each : cameraNumbers_)
            if (!camera || *camera == each)
                stop(each, "stopped");
        return;
    }
    if (!camera)
        return refuse(page, "\"" + type + "\" needs a \"camera\"");
    if (type == "release") {
        // The mark goes even if another steerer holds the camera by now; the motion ends only if
        // it is this page's.
        mustRelease_.erase({page, *camera});
        if (holds_.at(*camera).by == page)
            release(*camera, "released");
        return;
    }
    if (type == "preset") {
        // The range is checked in 64 bits before narrowing: 2147483648 is refused instead of
        // turning into a negative preset number.
        const auto preset = message.find("preset");
        if (preset == message.end() || !preset->is_number_integer() ||
            preset->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
            preset->get<int64_t>() > std::numeric_limits<int32_t>::max())
            return refuse(page, "\"preset\" is a preset's number");
        if (const auto refused = recall(*camera, page, preset->get<int32_t>()))
            refuse(page, refused->message);
        return;
    }
    if (type != "move")
        return refuse(page, "unknown message type \"" + type + "\"");
    std::string problem;
    const auto deflection = deflectionOf(message, problem);
    if (!deflection)
        return refuse(page, problem);
    // A move with every axis at 0 or left out counts as letting go, so it also lifts the block set
    // after the longest move.
    if (*deflection == Deflection{}) {
        mustRelease_.erase({page, *camera});
        if (holds_.at(*camera).by == page)
            release(*camera, "released");
        return;
    }
    hold(*camera, page, *deflection, settings_.renewal);
}

void WebControl::moveFor(int camera, const Deflection &deflection,
                         std::chrono::milliseconds duration)
{
    if (shutDown_)
        return;
    // Each API move is a request of its own, so a longest move reached earlier does not block the
    // next one as it does for a page.
    mustRelease_.erase({kApi, camera});
    if (deflection == Deflection{})
        return stop(camera, "stopped");
    hold(camera, kApi, deflection, duration);
}

void WebControl::hold(int camera, Steerer by, const Deflection &deflection,
                      std::chrono::milliseconds lease)
{
    Hold &h = holds_.at(camera);
    if (mustRelease_.count({by, camera}) != 0)
        return; // the longest move was reached: a release first
    // Checked at each renewal too, so a motion already held ends here when the line goes down. The
    // reason is written after release(), which sets a shorter one of its own.
    if (const auto down = cameras_.lineDown()) {
        // Nothing reaches the cameras (a serial device server being
        // reconnected): nothing is held, and the page is told why.
        release(camera, "the line is down");
        h.ended = "the line to the cameras is down (" + *down + ")";
        told(camera);
        return;
    }
    const int32_t pan = velocity_.pan(deflection.pan);
    const int32_t tilt = velocity_.tilt(deflection.tilt);
    const int32_t zoom = VelocityMap::zoom(deflection.zoom);
    const int focus = signOf(deflection.focus);
    const auto now = Clock::now();
    // The start is kept through renewals and changes of steerer, so maxMove counts the whole
    // motion: begun at 0 s and taken over by another page at 6 s, it still ends at 10 s. A running
    // preset counts as rest, which is what makes takeOver run for it below.
    const bool fromRest = !h.moving();
    if (fromRest)
        h.started = now;
    const auto longest = h.started + settings_.maxMove;
    const bool changed = fromRest || h.by != by || h.deflection != deflection;
    h.recalled.reset(); // taken over: its end is no news
    if (fromRest && settings_.takeOver)
        settings_.takeOver(camera);
    // A renewal with the same speeds sends nothing and only moves the deadline. A motion changed 4
    // s into a 10 s limit gets the 6000 ms left; the floor of 1 ms keeps the time positive when
    // the limit has just passed.
    if (fromRest || pan != h.pan || tilt != h.tilt || zoom != h.zoom)
        // The line's own deadline is the longest move: the renewals are
        // this class's to watch.
        cameras_.continuousMove(
            camera, pan, tilt, zoom,
            std::max(std::chrono::duration_cast<std::chrono::milliseconds>(longest - now),
                     std::chrono::milliseconds(1)));
    if (focus != h.focus)
        cameras_.focus(camera, focus);
    h.by = by;
    h.pan = pan;
    h.tilt = tilt;
    h.zoom = zoom;
    h.focus = focus;
    h.deflection = deflection;
    // The lease is cut at the longest move: a renewal 9.5 s into a 10 s limit, with a lease of 750
    // ms, expires at 10 s and not at 10.25 s.
    armDeadline(camera, std::min(now + lease, longest));
    if (changed)
        told(camera);
}

void WebControl::armDeadline(int camera, Clock::time_point at)
{
    Hold &h = holds_.at(camera);
    // Setting a new expiry cancels the pending wait, whose handler then gets an error and returns,
    // so a renewal replaces the old deadline.
    h.deadline->expires_at(at);
    h.deadline->async_wait([this, camera](const boost::system::error_code &error) {
        if (error)
            return;
        Hold &expired = holds_.at(camera);
        if (!expired.moving())
            return;
        // Tested first, because a deadline cut at the longest move would otherwise pass for a
        // missed renewal and the page would not have to let go.
        if (Clock::now() >= expired.started + settings_.maxMove) {
            // The mark needs the holder, which release() resets to -1, so it comes first.
            mustRelease_.insert({expired.by, camera});
            release(camera, "the longest move (" + std::to_string(settings_.maxMove.count()) +
                                " ms) was reached");
        } else if (expired.by == kApi) {
            release(camera, "its duration ended");
        } else {
            release(camera, "no renewal for " + std::to_string(settings_.renewal.count()) + " ms");
        }
    });
}

void WebControl::release(int camera, const std::string &why)
{
    Hold &h = holds_.at(camera);
    h.deadline->cancel();
    // With nothing moving no telegram is sent, and the reason the last motion ended stays as it
    // was.
    if (!h.moving())
        return;
    // Focus has its own command, so each of the two is stopped only if it was moving. The fields
    // are cleared after these tests, which read them.
    if (h.pan != 0 || h.tilt != 0 || h.zoom != 0)
        cameras_.continuousMove(camera, 0, 0, 0, std::chrono::milliseconds(1));
    if (h.focus != 0)
        cameras_.focus(camera, 0);
    h.ended = why;
    h.by = -1;
    h.pan = h.tilt = h.zoom = h.focus = 0;
    h.deflection = {};
    told(camera);
}

void WebControl::stop(int camera, const std::string &why)
{
    if (shutDown_)
        return;
    Hold &h = holds_.at(camera);
    h.deadline->cancel();
    // Read before the fields are cleared, for the focus test after the general stop.
    const bool focusing = h.focus != 0 && h.zoom == 0;
    h.by = -1;
    h.pan = h.tilt = h.zoom = h.focus = 0;
    h.deflection = {};
    h.ended = why;
    // Dropped before takeOver, so that the end of the interrupted preset move does not replace the
    // reason given here.
    h.recalled.reset();
    if (settings_.takeOver)
        settings_.takeOver(camera);
    // The promised stop: every axis, also one believed idle.
    cameras_.stop(camera, true, true);
    if (focusing && cameras_.motion(camera).zoom)
        cameras_.focus(camera, 0);
    told(camera);
}

std::optional<WebControl::Refusal> WebControl::recall(int camera, Steerer by, int32_t preset)
{
    // Every refusal comes before the camera or its Hold is touched, so a refused recall leaves a
    // running motion as it is.
    if (shutDown_)
        return Refusal{503, "the gateway is leaving"};
    if (positions_ == nullptr || positions_->calibration(camera) == nullptr)
        return Refusal{404, "camera " + std::to_string(camera) +
                                " has no presets: the gateway keeps no position for it "
                                "(no calibration)"};
    const auto &presets = positions_->presets(camera);
    const auto found = presets.find(preset);
    if (found == presets.end())
        return Refusal{404, "camera " + std::to_string(camera) + " has no preset " +
                                std::to_string(preset)};
    if (const auto down = cameras_.lineDown())
        return Refusal{503, "the line to the cameras is down (" + *down + ")"};
    const std::string name = found->second.name;
    Hold &h = holds_.at(camera);
    // What moved the camera ends first: a held motion with its stop, the
    // gateway's own move to a position where it is.
    h.recalled.reset();
    // The order matters: with `recalled` already empty, the end of the cancelled move is ignored
    // by recallEnded(), and `by` is set after release(), which would reset it.
    release(camera, "preset \"" + name + "\" recalled");
    positions_->cancel(camera);
    h.by = by;
    h.recalled = preset;
    h.recalledName = name;
    h.ended.clear();
    // The Hold is filled in before the call because the move may end within it; recallEnded() has
    // then cleared `recalled` and told the pages itself.
    positions_->gotoPreset(camera, preset);
    if (h.recalled) // not already there
        told(camera);
    return std::nullopt;
}

void WebControl::recallEnded(int camera, const JobEnd &end)
{
    if (!knows(camera))
        return;
    Hold &h = holds_.at(camera);
    // A move that was taken over, or that no recall started, is not reported.
    if (!h.recalled)
        return;
    const std::string preset = "preset \"" + h.recalledName + "\"";
    h.recalled.reset();
    h.by = -1;
    // The pages see, for example: at preset "Gate", or: preset "Gate" not reached: followed by the
    // reason.
    h.ended = end.reached ? "at " + preset : preset + " not reached: " + end.why;
    told(camera);
}

json WebControl::presetList(int camera) const
{
    // Null means no calibration; a calibrated camera without presets gives an empty list. attach()
    // leaves out the null ones.
    if (positions_ == nullptr || positions_->calibration(camera) == nullptr)
        return nullptr;
    json list = json::array();
    for (const auto &[token, place] : positions_->presets(camera))
        list.push_back({{"number", token}, {"name", place.name}});
    return list;
}

void WebControl::presetsChanged(int camera)
{
    if (!knows(camera))
        return;
    broadcast({{"type", "presets"}, {"camera", camera}, {"presets", presetList(camera)}});
}

json WebControl::cameraState(int camera, Steerer viewer) const
{
    const Hold &h = holds_.at(camera);
    // A preset move has no axis set in the Hold, so it is counted as moving separately.
    json state{{"camera", camera}, {"moving", h.moving() || h.recalled.has_value()}};
    state["by"] = h.by < 0 ? json(nullptr) : json(nameOf(h.by, viewer));
    // Direction and step are separate fields: a deflection of -0.4 gives -1 here, and the step
    // comes from the velocity map, null if it has none.
    state["pan"] = signOf(h.deflection.pan);
    state["pan_step"] = stepOrNull(velocity_.panStep(h.deflection.pan));
    state["tilt"] = signOf(h.deflection.tilt);
    state["tilt_step"] = stepOrNull(velocity_.tiltStep(h.deflection.tilt));
    state["zoom"] = h.zoom;
    state["focus"] = h.focus;
    state["preset"] =
        h.recalled ? json{{"number", *h.recalled}, {"name", h.recalledName}} : json(nullptr);
    state["ended"] = h.ended.empty() ? json(nullptr) : json(h.ended);
    return state;
}

std::string WebControl::nameOf(Steerer by, Steerer viewer) const
{
    // Steerer 2 is "this page" to page 2, "another page" to page 3 and "a page" to the JSON API.
    if (by == viewer)
        return viewer == kApi ? "the JSON API" : "this page";
    return by == kApi ? "the JSON API" : viewer == kApi ? "a page" : "another page";
}

void WebControl::told(int camera)
{
    // The text is built for each page, since "by" depends on who reads it. A sender must not
    // detach its page from inside the call, as the map is being walked.
    for (const auto &[page, send] : pages_) {
        json state = cameraState(camera, page);
        state["type"] = "motion";
        send(state.dump());
    }
}

void WebControl::broadcast(const json &message)
{
    const std::string text = message.dump();
    for (const auto &[page, send] : pages_)
        send(text);
}

void WebControl::sendTo(Steerer page, const json &message)
{
    // A page that has gone is passed over without an error.
    const auto found = pages_.find(page);
    if (found != pages_.end())
        found->second(message.dump());
}

void WebControl::refuse(Steerer page, const std::string &why)
{
    sendTo(page, {{"type", "error"}, {"message", why}});
}

} // namespace ptzonvif
