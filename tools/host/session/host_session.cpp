/*
 * Makes the driver calls for a set of cameras and spreads what the driver sends over the sinks.
 * While a call runs, current_ points to its CallRecord; the driver calls transmit(), which passes
 * the bytes to transmitted(), and that feeds the sinks and adds the telegram to the record.
 * finish() then closes the record, tells the observer and throws if a sink failed. Since it may
 * throw, a call updates its camera's state before it. Public calls first make the refreshes that
 * are due, unless these are scheduled from outside.
 */
#include "host_session.h"

#include <algorithm>

#include "camera_numbers.h"
#include "driver_probe.h"
#include "port_error.h"

namespace ptztools {

// The driver gets this object's address as hostContext, so each Camera is held by a unique_ptr and
// has to outlive its driver instance.
struct HostSession::Camera {
    HostSession *session = nullptr; // handed to the driver as hostContext
    int address = 0;
    DriverInstance *instance = nullptr;
    // What the host has asked for and not stopped.
    bool moving = false;
    bool focusing = false;
    // What the camera may be doing after the telegrams that reached the
    // line (a telegram that did not leaves it doing either).
    bool lineMoving = false;
    bool lineFocusing = false;
    // Set once the camera moved or focused in this session.
    bool everMoved = false;
    bool everFocused = false;
    std::optional<std::string> busAddress;
    SessionClock::TimePoint nextRefresh{};
};

namespace {

constexpr int32_t kFocusCommand = KIVDLL_COMMAND_FOCUS;
constexpr int32_t kRefreshCommand = KIVDLL_COMMAND_REFRESH;

// Reports the full length even when a sink failed. The failure is kept in the session and thrown
// by finish() after the driver has returned, so that a sink's exception does not unwind through
// the driver's own frames.
int32_t transmit(void *hostContext, const char *bytes, int32_t length)
{
    auto *camera = static_cast<HostSession::Camera *>(hostContext);
    if (bytes == nullptr || length <= 0)
        return 0;
    camera->session->transmitted(camera->address,
                                 std::string_view(bytes, static_cast<std::size_t>(length)));
    return length;
}

bool anyLineFailed(const CallRecord &record)
{
    return std::any_of(record.telegrams.begin(), record.telegrams.end(),
                       [](const SentTelegram &t) { return t.lineFailed; });
}

} // namespace

HostSession::HostSession(const DriverApi &driver, SessionClock &clock,
                         std::chrono::milliseconds refreshInterval, SessionObserver &observer)
    : driver_(driver), clock_(clock), interval_(refreshInterval), observer_(observer),
      start_(clock.now())
{
}

// Makes no stop calls: cameras that may be moving need stopEverything() before this. No instance
// here is null, since selectCamera() stores a camera only after the driver has made one.
HostSession::~HostSession()
{
    for (auto &[address, camera] : cameras_)
        driver_.release(camera->instance);
}

HostSession::Camera &HostSession::selected()
{
    if (!selected_)
        throw SessionError("no camera selected (use: camera N)");
    // selected_ names only a camera present in cameras_: selectCamera() sets it after the
    // insertion, and release() clears it with the erasure.
    return *cameras_.at(*selected_);
}

void HostSession::transmitted(int camera, std::string_view bytes)
{
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start_);
    SentTelegram sent{camera, elapsed, std::string(bytes), false};
    for (TelegramSink *sink : sinks_) {
        const bool failedBefore =
            std::find(failedSinks_.begin(), failedSinks_.end(), sink) != failedSinks_.end();
        if (failedBefore) {
            // A line that failed earlier is not tried again, but every later telegram is still
            // marked as lost. The cameras' line flags depend on that mark. failureToTell_ stays as
            // it is, so one failure is thrown once and not by each call that follows.
            sent.lineFailed = sent.lineFailed || sink->carriesLine();
            continue;
        }
        try {
            sink->sendFrom(camera, bytes);
        } catch (const std::exception &e) {
            // This sink is done; the others, the line above all, go on.
            failedSinks_.push_back(sink);
            failureToTell_ = true;
            if (sink->carriesLine()) {
                sent.lineFailed = true;
                lineFailure_ = lineFailure_.value_or(e.what());
            } else {
                outputFailure_ = outputFailure_.value_or(e.what());
            }
        }
    }
    // Without a line sink nothing sets lineFailed, so a dry run counts its telegrams too and
    // stopCamera() works the same there.
    if (!sent.lineFailed)
        ++lineTaken_;
    // Bytes sent while no recorded call is running still reach the sinks, but no record takes
    // them.
    if (current_ != nullptr)
        current_->telegrams.push_back(std::move(sent));
}

std::vector<std::string> HostSession::finishSinks(std::chrono::milliseconds patience)
{
    std::vector<std::string> failures;
    // Sinks that failed before are passed over, as their failure has already been noted; one that
    // fails now is marked, and the rest are still finished.
    for (TelegramSink *sink : sinks_) {
        if (std::find(failedSinks_.begin(), failedSinks_.end(), sink) != failedSinks_.end())
            continue;
        try {
            sink->finish(patience);
        } catch (const std::exception &e) {
            failedSinks_.push_back(sink);
            failures.emplace_back(e.what());
        }
    }
    return failures;
}

void HostSession::finish(CallRecord &record)
{
    // The record lives in the caller's frame, so the pointer is dropped before anything can throw.
    // The observer comes before the throw and thus also hears of calls whose telegrams were lost.
    current_ = nullptr;
    observer_.callDone(record);
    if (scheduleChanged_)
        scheduleChanged_();
    if (!failureToTell_)
        return;
    // Cleared before the throw, or the next call, even one that sent nothing, would throw the same
    // failure again.
    failureToTell_ = false;
    // The line's failure matters most: the cameras may not hear their stops.
    if (lineFailure_ && anyLineFailed(record))
        throw PortError(*lineFailure_);
    throw OutputError(outputFailure_.value_or(lineFailure_.value_or("a sink failed")));
}

void HostSession::noteBusAddress(Camera &camera, CallRecord &record)
{
    if (!camera.busAddress)
        return;
    record.note += "; bus address " + *camera.busAddress;
    // A shared address is only a warning, and the instance stays usable; with several matches the
    // last one found is named.
    for (const auto &[address, other] : cameras_)
        if (other.get() != &camera && other->busAddress == camera.busAddress)
            record.warning = "camera " + std::to_string(camera.address) + " drives bus address " +
                             *camera.busAddress + ", as camera " + std::to_string(address) +
                             " does: both cameras answer the same telegrams";
}

CallRecord HostSession::selectCamera(int address)
{
    if (auto problem = cameraNumberProblem(address))
        throw SessionError(*problem);
    serviceRefresh();
    auto found = cameras_.find(address);
    // Selecting a known camera makes no driver call and leaves nextParameters_ in place for the
    // next camera that is created.
    if (found != cameras_.end()) {
        selected_ = address;
        CallRecord record{
            "camera " + std::to_string(address), address, std::nullopt, false, "selected", {}, {}};
        finish(record);
        return record;
    }
    auto camera = std::make_unique<Camera>();
    camera->session = this;
    camera->address = address;
    std::string parameters = nextParameters_.value_or("<parameter name='address'>" +
                                                      std::to_string(address) + "</parameter>");
    // The parameters serve one creation and are used up even if the driver then makes no instance.
    nextParameters_.reset();
    CallRecord record{"camera " + std::to_string(address),
                      address,
                      std::nullopt,
                      false,
                      "instance created with " + parameters,
                      {},
                      {}};
    camera->busAddress = probeBusAddress(driver_, parameters);
    // The driver may send from within init, so the record is in place beforehand, as are the
    // camera's session and address, which transmit() reads.
    current_ = &record;
    camera->instance = driver_.init(camera.get(), 0, parameters.c_str(), transmit, 0);
    current_ = nullptr;
    // Thrown before the camera is stored, so the previous selection stays and a later attempt
    // starts afresh.
    if (camera->instance == nullptr)
        throw SessionError("the driver created no instance");
    Camera &made = *camera;
    cameras_.emplace(address, std::move(camera));
    selected_ = address;
    noteBusAddress(made, record);
    finish(record);
    return record;
}

CallRecord HostSession::move(int32_t pan, int32_t tilt, int32_t zoom)
{
    serviceRefresh();
    return moveCamera(selected(), pan, tilt, zoom, {});
}

CallRecord HostSession::moveCamera(Camera &camera, int32_t pan, int32_t tilt, int32_t zoom,
                                   std::string why)
{
    CallRecord record{"move " + std::to_string(pan) + " " + std::to_string(tilt) + " " +
                          std::to_string(zoom),
                      camera.address,
                      std::nullopt,
                      false,
                      std::move(why),
                      {},
                      {}};
    current_ = &record;
    record.result = driver_.movePtz(camera.instance, pan, tilt, zoom);
    camera.moving = pan != 0 || tilt != 0 || zoom != 0;
    camera.everMoved = camera.everMoved || camera.moving;
    // A lost telegram can only add a possibility. If a stop is lost, true || false leaves
    // lineMoving true; if a start is lost, false || true sets it, as part of the call may have got
    // through. Only a call with no lost telegram makes the flag follow the request.
    camera.lineMoving = anyLineFailed(record) ? camera.lineMoving || camera.moving : camera.moving;
    // Each move starts the interval anew; a refresh that was nearly due is put off by a full
    // interval.
    camera.nextRefresh = clock_.now() + interval_;
    finish(record);
    return record;
}

std::vector<int> HostSession::camerasInMotion() const
{
    std::vector<int> out;
    for (const auto &[address, camera] : cameras_)
        if (camera->moving || camera->focusing)
            out.push_back(address);
    return out;
}

// Repeats the stop for whatever the camera has ever done, not just for what is running now. The
// return value tells whether a telegram was taken, which is how stopEverything() tells a stop that
// was sent from one the driver found needless.
bool HostSession::stopCamera(Camera &camera, const std::string &why)
{
    const std::size_t takenBefore = lineTaken_;
    // Each call on its own: a failure on one keeps none of the others from
    // being made.
    if (camera.everMoved) {
        try {
            moveCamera(camera, 0, 0, 0, why);
        } catch (const std::exception &) {
        }
    }
    if (camera.everFocused) {
        try {
            // The exception can be dropped because the line's failure stays in lineFailure_, where
            // stopEverything() reads it.
            executeOn(camera, kFocusCommand, 0, why);
        } catch (const std::exception &) {
        }
    }
    return lineTaken_ > takenBefore;
}

StopOutcome HostSession::stopEverything(const std::string &why)
{
    StopOutcome outcome;
    for (auto &[address, camera] : cameras_) {
        if (!camera->everMoved && !camera->everFocused)
            continue;
        const bool took = stopCamera(*camera, why);
        // This test comes before took because a camera can have both: if the move stop is taken
        // and the focus stop is lost, took is true, yet lineFocusing may still be set and the
        // camera belongs under mayBeMoving.
        if (lineFailure_ && (camera->lineMoving || camera->lineFocusing))
            outcome.mayBeMoving.push_back(address);
        else if (took)
            outcome.stopped.push_back(address);
        else
            outcome.alreadyStopped.push_back(address);
    }
    outcome.lineFailure = lineFailure_;
    return outcome;
}

std::vector<int> HostSession::lineRestored()
{
    // Only line sinks get another chance; a record that failed stays failed.
    std::erase_if(failedSinks_, [](const TelegramSink *sink) { return sink->carriesLine(); });
    lineFailure_.reset();
    std::vector<int> unknown;
    // Cameras already told to stop are included, since a stop the line took before it dropped may
    // never have arrived.
    for (const auto &[address, camera] : cameras_)
        if (camera->everMoved || camera->everFocused)
            unknown.push_back(address);
    return unknown;
}

CallRecord HostSession::execute(int32_t command, int32_t value)
{
    serviceRefresh();
    return executeOn(selected(), command, value, {});
}

CallRecord HostSession::executeOn(Camera &camera, int32_t command, int32_t value, std::string why)
{
    CallRecord record{"exec " + std::to_string(command) + " " + std::to_string(value),
                      camera.address,
                      std::nullopt,
                      false,
                      std::move(why),
                      {},
                      {}};
    current_ = &record;
    record.result = driver_.execute(camera.instance, command, value);
    // Focus is the one command tracked as motion: a non-zero value starts it and 0 ends it. Other
    // commands leave the flags alone.
    if (command == kFocusCommand) {
        camera.focusing = value != 0;
        camera.everFocused = camera.everFocused || camera.focusing;
        camera.lineFocusing =
            anyLineFailed(record) ? camera.lineFocusing || camera.focusing : camera.focusing;
    }
    finish(record);
    return record;
}

CallRecord HostSession::event(const std::string &name, const std::string &action)
{
    serviceRefresh();
    Camera &camera = selected();
    CallRecord record{
        "event " + name + " " + action, camera.address, std::nullopt, false, {}, {}, {}};
    current_ = &record;
    driver_.handleEvent(camera.instance, name.c_str(), action.c_str());
    finish(record);
    return record;
}

CallRecord HostSession::release()
{
    serviceRefresh();
    Camera &camera = selected();
    // The driver forgets the instance without a word to the camera: one
    // that is moving would go on moving. A failing line ends the call here,
    // with the instance kept for the way out's stops.
    const std::string why = "stopping before the release";
    // The line flag matters as well: after a lost stop, moving is false while lineMoving is still
    // true, and the camera needs another stop.
    if (camera.moving || camera.lineMoving)
        moveCamera(camera, 0, 0, 0, why);
    if (camera.focusing || camera.lineFocusing)
        executeOn(camera, kFocusCommand, 0, why);
    CallRecord record{"release", camera.address, std::nullopt, false, "instance released", {}, {}};
    current_ = &record;
    // The driver lets go first, as the instance still holds the Camera's address. After the erase,
    // camera refers to a destroyed object, and only the record may be used.
    driver_.release(camera.instance);
    cameras_.erase(camera.address);
    selected_.reset();
    finish(record);
    return record;
}

CallRecord HostSession::refreshCamera(Camera &camera, SessionClock::TimePoint now)
{
    CallRecord record{"refresh: exec " + std::to_string(kRefreshCommand) + " 0",
                      camera.address,
                      std::nullopt,
                      true,
                      {},
                      {},
                      {}};
    current_ = &record;
    record.result = driver_.execute(camera.instance, kRefreshCommand, 0);
    // Counting from the due time keeps small delays from adding up. With an interval of 500 ms and
    // a refresh due at 1000, one made at 1030 sets 1500; one made at 1700 would also give 1500,
    // already past, and so gets 2200.
    camera.nextRefresh += interval_;
    // A host that fell behind sends one refresh, not a burst.
    if (camera.nextRefresh <= now)
        camera.nextRefresh = now + interval_;
    finish(record);
    return record;
}

void HostSession::serviceRefresh()
{
    if (refreshesScheduled_)
        return;
    const auto now = clock_.now();
    // All cameras are measured against the same now. If a refresh throws, the cameras after it
    // stay due and get their turn at the next call.
    for (auto &[address, camera] : cameras_) {
        if (!camera->moving || camera->nextRefresh > now)
            continue;
        refreshCamera(*camera, now);
    }
}

std::vector<HostSession::DueRefresh> HostSession::refreshesDue(SessionClock::TimePoint until) const
{
    std::vector<DueRefresh> due;
    for (const auto &[address, camera] : cameras_)
        if (camera->moving && camera->nextRefresh <= until)
            due.push_back({address, camera->nextRefresh});
    // Overdue refreshes are included and come first; equal times keep the order of cameras_.
    std::stable_sort(due.begin(), due.end(),
                     [](const DueRefresh &a, const DueRefresh &b) { return a.due < b.due; });
    return due;
}

std::optional<CallRecord> HostSession::refresh(int camera)
{
    const auto found = cameras_.find(camera);
    // Between refreshesDue() and this call the camera may have been stopped or released; that is
    // no error, there is just nothing to refresh. The due time is not checked here, so the caller
    // decides when.
    if (found == cameras_.end() || !found->second->moving)
        return std::nullopt;
    return refreshCamera(*found->second, clock_.now());
}

std::optional<SessionClock::TimePoint> HostSession::nextRefresh() const
{
    std::optional<SessionClock::TimePoint> next;
    for (const auto &[address, camera] : cameras_)
        if (camera->moving && (!next || camera->nextRefresh < *next))
            next = camera->nextRefresh;
    return next;
}

void HostSession::wait(std::chrono::milliseconds duration)
{
    const auto end = clock_.now() + duration;
    // Sleeps from one due refresh to the next. With a move at 0, an interval of 400 ms and a wait
    // of 1000 ms, refreshes go out at 400 and 800; the next, at 1200, is past the end and the loop
    // breaks. One due exactly at the end is still made. When refreshes are scheduled from outside,
    // this only sleeps.
    while (!refreshesScheduled_) {
        serviceRefresh();
        auto next = nextRefresh();
        if (!next || *next > end)
            break;
        clock_.sleepUntil(*next);
    }
    clock_.sleepUntil(end);
}

} // namespace ptztools
