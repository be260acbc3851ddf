// What a video host does with a driver, apart from how it is told to: one
// driver instance per camera, the refresh timer that re-sends a motion in
// progress (command 256) every timer interval, and the path every telegram
// takes (recorded with the call that caused it, then handed to the sinks).
// The script reader and any interactive front end drive it through these
// calls.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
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

struct SentTelegram {
    int camera = 0;
    std::chrono::milliseconds time{0}; // since the session started
    std::string bytes;
};

struct CallRecord {
    std::string call; // "move 1201 0 0", "refresh: execute 256 0"
    int camera = 0;
    std::optional<int32_t> result; // for the calls that return one
    bool byTimer = false;          // a refresh issued by the timer
    std::string note;              // "instance created with ...", ...
    std::vector<SentTelegram> telegrams;
};

class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    virtual void callDone(const CallRecord &record) = 0;
};

// Where telegrams go besides the record: a serial port, a file.
class TelegramSink {
public:
    virtual ~TelegramSink() = default;
    // May throw; the session then stops sending to this sink and reports the
    // failure when the call returns.
    virtual void send(std::string_view bytes) = 0;
};

class HostSession {
public:
    HostSession(const DriverApi &driver, SessionClock &clock,
                std::chrono::milliseconds refreshInterval, SessionObserver &observer);
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    void addSink(TelegramSink &sink) { sinks_.push_back(&sink); }

    // Selects the camera with this bus address, creating its instance on
    // first use.
    void selectCamera(int address);
    // The next instance created gets this parameter text instead of the one
    // made from its address.
    void setNextParameters(std::string text) { nextParameters_ = std::move(text); }
    void move(int32_t pan, int32_t tilt, int32_t zoom);
    void execute(int32_t command, int32_t value);
    void event(const std::string &name, const std::string &action);
    // Releases the selected camera's instance.
    void release();
    // Lets time pass, issuing the refreshes that fall due. Ends early once
    // the interrupt flag is set.
    void wait(std::chrono::milliseconds duration);
    // Stops every camera that is moving, as a host does before it closes.
    void stopAll();
    // Stops pan, tilt and zoom (move 0 0 0) and the focus drive (command 19
    // with 0) of every camera with an instance, moving or not, whatever ends
    // the host. Every call is made even when the port has failed; a port
    // failure is thrown after the last one.
    void stopEverything(const std::string &why);
    void setInterrupt(const volatile std::sig_atomic_t *flag) { interrupt_ = flag; }
    bool interrupted() const { return interrupt_ != nullptr && *interrupt_ != 0; }
    // Issues every refresh that is due now. Each call above does this first.
    void serviceRefresh();

    std::optional<SessionClock::TimePoint> nextRefresh() const;
    std::optional<int> selectedCamera() const { return selected_; }
    std::chrono::milliseconds refreshInterval() const { return interval_; }

    // Called by the driver's transmit function.
    void transmitted(int camera, std::string_view bytes);

    struct Camera; // one instance and its refresh timer

private:
    Camera &selected();
    void moveCamera(Camera &camera, int32_t pan, int32_t tilt, int32_t zoom, std::string why);
    void executeOn(Camera &camera, int32_t command, int32_t value, std::string why);
    void finish(const CallRecord &record);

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
    std::optional<std::string> sinkFailure_;
    const volatile std::sig_atomic_t *interrupt_ = nullptr;
};

} // namespace ptztools
