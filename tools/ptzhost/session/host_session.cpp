#include "host_session.h"

#include <algorithm>

#include "port_error.h"

namespace ptztools {

struct HostSession::Camera {
    HostSession *session = nullptr; // handed to the driver as hostContext
    int address = 0;
    DriverInstance *instance = nullptr;
    bool moving = false;
    SessionClock::TimePoint nextRefresh{};
};

namespace {

int32_t transmit(void *hostContext, const char *bytes, int32_t length)
{
    auto *camera = static_cast<HostSession::Camera *>(hostContext);
    if (bytes == nullptr || length <= 0)
        return 0;
    camera->session->transmitted(camera->address,
                                 std::string_view(bytes, static_cast<std::size_t>(length)));
    return length;
}

} // namespace

HostSession::HostSession(const DriverApi &driver, SessionClock &clock,
                         std::chrono::milliseconds refreshInterval, SessionObserver &observer)
    : driver_(driver), clock_(clock), interval_(refreshInterval), observer_(observer),
      start_(clock.now())
{
}

HostSession::~HostSession()
{
    for (auto &[address, camera] : cameras_)
        driver_.release(camera->instance);
}

HostSession::Camera &HostSession::selected()
{
    if (!selected_)
        throw SessionError("no camera selected (use: camera N)");
    return *cameras_.at(*selected_);
}

void HostSession::transmitted(int camera, std::string_view bytes)
{
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start_);
    if (current_ != nullptr)
        current_->telegrams.push_back({camera, elapsed, std::string(bytes)});
    if (sinkFailure_)
        return;
    for (TelegramSink *sink : sinks_) {
        try {
            sink->send(bytes);
        } catch (const std::exception &e) {
            sinkFailure_ = e.what();
            return;
        }
    }
}

void HostSession::finish(const CallRecord &record)
{
    current_ = nullptr;
    observer_.callDone(record);
    if (sinkFailure_)
        throw PortError(*sinkFailure_);
}

void HostSession::selectCamera(int address)
{
    serviceRefresh();
    auto found = cameras_.find(address);
    if (found != cameras_.end()) {
        selected_ = address;
        finish({"camera " + std::to_string(address), address, std::nullopt, false, "selected", {}});
        return;
    }
    auto camera = std::make_unique<Camera>();
    camera->session = this;
    camera->address = address;
    std::string parameters = nextParameters_.value_or("<parameter name='address'>" +
                                                      std::to_string(address) + "</parameter>");
    nextParameters_.reset();
    CallRecord record{"camera " + std::to_string(address),   address, std::nullopt, false,
                      "instance created with " + parameters, {}};
    current_ = &record;
    camera->instance = driver_.init(camera.get(), 0, parameters.c_str(), transmit, 0);
    current_ = nullptr;
    if (camera->instance == nullptr)
        throw SessionError("the driver created no instance");
    cameras_.emplace(address, std::move(camera));
    selected_ = address;
    finish(record);
}

void HostSession::move(int32_t pan, int32_t tilt, int32_t zoom)
{
    serviceRefresh();
    moveCamera(selected(), pan, tilt, zoom, {});
}

void HostSession::moveCamera(Camera &camera, int32_t pan, int32_t tilt, int32_t zoom,
                             std::string why)
{
    CallRecord record{"move " + std::to_string(pan) + " " + std::to_string(tilt) + " " +
                          std::to_string(zoom),
                      camera.address,
                      std::nullopt,
                      false,
                      std::move(why),
                      {}};
    current_ = &record;
    record.result = driver_.movePtz(camera.instance, pan, tilt, zoom);
    camera.moving = pan != 0 || tilt != 0 || zoom != 0;
    camera.nextRefresh = clock_.now() + interval_;
    finish(record);
}

void HostSession::stopAll()
{
    for (auto &[address, camera] : cameras_)
        if (camera->moving)
            moveCamera(*camera, 0, 0, 0, "stopping before the host closes");
}

void HostSession::stopEverything(const std::string &why)
{
    constexpr int32_t kFocus = 19;
    std::optional<std::string> failure;
    for (auto &[address, camera] : cameras_) {
        try {
            moveCamera(*camera, 0, 0, 0, why);
        } catch (const PortError &e) {
            failure = failure.value_or(e.what());
        }
        try {
            executeOn(*camera, kFocus, 0, why);
        } catch (const PortError &e) {
            failure = failure.value_or(e.what());
        }
    }
    if (failure)
        throw PortError(*failure);
}

void HostSession::execute(int32_t command, int32_t value)
{
    serviceRefresh();
    executeOn(selected(), command, value, {});
}

void HostSession::executeOn(Camera &camera, int32_t command, int32_t value, std::string why)
{
    CallRecord record{"exec " + std::to_string(command) + " " + std::to_string(value),
                      camera.address,
                      std::nullopt,
                      false,
                      std::move(why),
                      {}};
    current_ = &record;
    record.result = driver_.execute(camera.instance, command, value);
    finish(record);
}

void HostSession::event(const std::string &name, const std::string &action)
{
    serviceRefresh();
    Camera &camera = selected();
    CallRecord record{"event " + name + " " + action, camera.address, std::nullopt, false, {}, {}};
    current_ = &record;
    driver_.handleEvent(camera.instance, name.c_str(), action.c_str());
    finish(record);
}

void HostSession::release()
{
    serviceRefresh();
    Camera &camera = selected();
    CallRecord record{"release", camera.address, std::nullopt, false, "instance released", {}};
    current_ = &record;
    driver_.release(camera.instance);
    cameras_.erase(camera.address);
    selected_.reset();
    finish(record);
}

void HostSession::serviceRefresh()
{
    const auto now = clock_.now();
    for (auto &[address, camera] : cameras_) {
        if (!camera->moving || camera->nextRefresh > now)
            continue;
        CallRecord record{"refresh: exec 256 0", address, std::nullopt, true, {}, {}};
        current_ = &record;
        record.result = driver_.execute(camera->instance, 256, 0);
        camera->nextRefresh += interval_;
        // A host that fell behind sends one refresh, not a burst.
        if (camera->nextRefresh <= now)
            camera->nextRefresh = now + interval_;
        finish(record);
    }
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
    for (;;) {
        serviceRefresh();
        auto next = nextRefresh();
        if (!next || *next > end)
            break;
        clock_.sleepUntil(*next);
        if (interrupted())
            return;
    }
    clock_.sleepUntil(end);
}

} // namespace ptztools
