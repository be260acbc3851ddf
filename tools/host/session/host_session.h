// What a video host does with a driver, apart from how it is told to: one
// driver instance per camera, the refresh timer that re-sends a motion in
// progress (command 256) every timer interval, the path every telegram
// takes (recorded with the call that caused it, then handed to the sinks),
// and the one stop policy that every way out of a host runs. The script
// reader, the interactive mode and the ONVIF gateway drive it through these
// calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "driver_library.h"
#include "session_clock.h"

namespace ptztools {

// A call that cannot be made as asked (no camera selected, no instance
// created). The session goes on.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record file (or another output that is not the line) failed.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SentTelegram {
    int camera = 0;
    std::chrono::milliseconds time{0}; // since the session started
    std::string bytes;
    bool lineFailed = false; // the line failed on it or before: it never went out
};

// One call the session made on the driver, and what came of it: what every
// session call returns, and what its observer is told.
struct CallRecord {
    std::string call; // "move 1201 0 0", "refresh: execute 256 0"
    int camera = 0;
    std::optional<int32_t> result;       // the driver's return value, for the calls that return one
    bool byTimer = false;                // a refresh issued by the timer
    std::string note;                    // "instance created with ...", ...
    std::string warning;                 // "camera 5 drives bus address 10, as camera 10 does"
    std::vector<SentTelegram> telegrams; // what the call sent, in order

    // The driver returned KIVDLL_RESULT_HANDLED.
    bool accepted() const { return result == KIVDLL_RESULT_HANDLED; }
    // Every telegram of the call went to the line (true when it sent none;
    // false once the line has failed).
    bool lineTookAll() const
    {
        for (const SentTelegram &t : telegrams)
            if (t.lineFailed)
                return false;
        return true;
    }
};

class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    virtual void callDone(const CallRecord &record) = 0;
};

// Where telegrams go besides the record: the line, a file.
class TelegramSink {
public:
    virtual ~TelegramSink() = default;
    // May throw; the session then stops sending to this sink, goes on with
    // the others and reports the failure when the call returns.
    virtual void send(std::string_view bytes) = 0;
    // The same, for a sink that needs to know the camera (the line
    // scheduler); the session calls this one.
    virtual void sendFrom(int camera, std::string_view bytes)
    {
        (void)camera;
        send(bytes);
    }
    // The line itself (a serial port, a serial device server), as opposed
    // to a record of it.
    virtual bool carriesLine() const { return false; }
    // A sink written in the background (the record) tells a write that
    // failed after send() returned here, on the loop, as it happens. (By
    // value: a sink that keeps the listener moves it in.)
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void onFailure(std::function<void(const std::string &message)> listener)
    {
        (void)listener;
    }
    // At the end, after the stops: completes what this sink still holds
    // within `patience` (a record's end and the bytes its reader has not
    // taken yet). Throws OutputError when it could not.
    virtual void finish(std::chrono::milliseconds patience) { (void)patience; }
};

// What the stop policy did, camera by camera (each camera in one list).
struct StopOutcome {
    std::vector<int> stopped;        // cameras whose stops went out
    std::vector<int> alreadyStopped; // no stop went out: the camera had stopped already
    std::vector<int> mayBeMoving;    // the line failed: these may not have stopped
    // The line had failed or closed when the stops were written: these
    // stops went out but may not have arrived.
    std::vector<int> mayNotHaveArrived;
    std::optional<std::string> lineFailure;
};

class HostSession {
public:
    HostSession(const DriverApi &driver, SessionClock &clock,
                std::chrono::milliseconds refreshInterval, SessionObserver &observer);
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    void addSink(TelegramSink &sink) { sinks_.push_back(&sink); }

    // Each call below returns its record, as its observer is told it, and
    // throws SessionError for a call that cannot be made as asked.

    // Selects the camera with this number (its bus address, 0 to 99),
    // creating its instance on first use. A number outside that range is
    // refused with a SessionError that names the range.
    CallRecord selectCamera(int address);
    // The next instance created gets this parameter text instead of the one
    // made from its address.
    void setNextParameters(std::string text) { nextParameters_ = std::move(text); }
    CallRecord move(int32_t pan, int32_t tilt, int32_t zoom);
    CallRecord execute(int32_t command, int32_t value);
    CallRecord event(const std::string &name, const std::string &action);
    // Releases the selected camera's instance. A camera that moved or
    // focused is stopped first, as on every way out (the driver's release
    // sends nothing): those stop calls are reported as calls of their own.
    CallRecord release();
    // Lets time pass on the session's clock, issuing the refreshes that fall
    // due. (A front end on the event loop uses its LineScheduler and its own
    // timers instead.)
    void wait(std::chrono::milliseconds duration);
    // The stop policy, the same on every way out of a host (the end of a
    // script, a signal, a failed output or line, an internal error): stops
    // pan, tilt and zoom (move 0 0 0) of every camera that moved in the
    // session and the focus drive (command 19 with 0) of every camera that
    // focused, whatever the host believes they do now. Every call is made
    // even when the line or an output has failed; it throws nothing.
    StopOutcome stopEverything(const std::string &why);
    // Issues every refresh that is due now. Each call above does this first,
    // unless the refreshes are scheduled (below).
    void serviceRefresh();

    // A line scheduler issues the refreshes, one at a time when the line
    // can take it: from now on no call issues those due, and
    // serviceRefresh() issues none.
    void scheduleRefreshes() { refreshesScheduled_ = true; }
    struct DueRefresh {
        int camera = 0;
        SessionClock::TimePoint due{};
    };
    // The moving cameras' refreshes due by `until`, the earliest first.
    std::vector<DueRefresh> refreshesDue(SessionClock::TimePoint until) const;
    // Issues this camera's refresh now (command 256), as serviceRefresh()
    // would; nothing when it is not moving.
    std::optional<CallRecord> refresh(int camera);
    // Called after every call the session made, when the time of the next
    // refresh may have changed.
    void onScheduleChanged(std::function<void()> listener)
    {
        scheduleChanged_ = std::move(listener);
    }

    // Completes every sink that has not failed (TelegramSink::finish); the
    // failures, each a message.
    std::vector<std::string> finishSinks(std::chrono::milliseconds patience);

    // The cameras the host has set moving or focusing and not stopped.
    std::vector<int> camerasInMotion() const;
    bool lineFailed() const { return lineFailure_.has_value(); }
    // The line came back (a serial device server reached again): the line's
    // sinks take telegrams again and its failure is forgotten. Returns the
    // cameras that moved or focused in this session, which the stop policy
    // would stop: what they do now is not known, so they want a stop before
    // anything else.
    std::vector<int> lineRestored();

    std::optional<SessionClock::TimePoint> nextRefresh() const;
    std::optional<int> selectedCamera() const { return selected_; }
    std::chrono::milliseconds refreshInterval() const { return interval_; }

    // Called by the driver's transmit function.
    void transmitted(int camera, std::string_view bytes);

    struct Camera; // one instance and its refresh timer

private:
    Camera &selected();
    CallRecord moveCamera(Camera &camera, int32_t pan, int32_t tilt, int32_t zoom, std::string why);
    CallRecord executeOn(Camera &camera, int32_t command, int32_t value, std::string why);
    CallRecord refreshCamera(Camera &camera, SessionClock::TimePoint now);
    // The stop policy on one camera; true when a stop it sent reached the
    // line (or the host has no line).
    bool stopCamera(Camera &camera, const std::string &why);
    void finish(CallRecord &record);
    void noteBusAddress(Camera &camera, CallRecord &record);

    const DriverApi &driver_;
    SessionClock &clock_;
    std::chrono::milliseconds interval_;
    SessionObserver &observer_;
    std::vector<TelegramSink *> sinks_;
    SessionClock::TimePoint start_;
    std::map<int, std::unique_ptr<Camera>> cameras_;
    std::optional<int> selected_;
    std::optional<std::string> nextParameters_;
    CallRecord *current_ = nullptr; // the call whose telegrams are being collected
    std::vector<TelegramSink *> failedSinks_;
    std::optional<std::string> lineFailure_, outputFailure_;
    bool failureToTell_ = false; // a sink failed during the call being made
    std::size_t lineTaken_ = 0;  // telegrams the line took (all of them, with no line)
    std::function<void()> scheduleChanged_;
    bool refreshesScheduled_ = false;
};

} // namespace ptztools
