// The chain under every front end, assembled once: the driver's defaults
// (host_defaults.h), the line and the record, the host session on a
// monotonic clock, the line scheduler that decides when the driver is
// called (and makes the refreshes), the signals and the one exit policy.
// A front end (ptzhost's script and interactive modes, ptzonvif) makes one,
// adds what it must stop first on the way out (its inputs, its server),
// starts it, and drives the cameras through session(), each call when the
// scheduler says (scheduler().request). Every way out, the
// runtime's own (a lost line, a failed refresh, a signal) and the front
// end's, goes through leave().
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asio.h"
#include "capabilities.h"
#include "driver_library.h"
#include "exit_policy.h"
#include "exit_signals.h"
#include "host_defaults.h"
#include "host_session.h"
#include "line_scheduler.h"
#include "line_settings.h"
#include "reconnecting_line.h"
#include "session_clock.h"
#include "telegram_sinks.h"
#include "transport.h"

namespace ptztools {

// What the command line asks of the chain.
struct HostSetup {
    std::string port;   // the line (--port); empty: no line, a dry run
    std::string record; // a capture of the bytes sent (--record); empty: none
    // The refresh interval (--refresh-ms); none: the driver's timer interval.
    std::optional<std::chrono::milliseconds> refresh;
    // A serial device server's line (tcp:, rfc2217:) is opened again when
    // it drops (ReconnectingLine) instead of ending the host: for a
    // gateway that runs as a service. A serial device still ends it.
    bool reconnect = false;
};

class HostRuntime {
public:
    // What the set-up tells the user ("port /dev/ttyUSB0 open at 9600,8N1"),
    // and, once, that the moving cameras need more than the line carries.
    using Note = std::function<void(const std::string &)>;

    // Opens the line and the record and makes the session, whose calls
    // `observer` is told. Throws SetupError when the line or the record
    // cannot be opened (a port needs the line settings of the driver's
    // capabilities), PortError when the line refuses.
    HostRuntime(asio::io_context &io, const DriverApi &driver, const Capabilities &caps,
                const HostSetup &setup, SessionObserver &observer, const Note &note = {});
    ~HostRuntime();
    HostRuntime(const HostRuntime &) = delete;
    HostRuntime &operator=(const HostRuntime &) = delete;

    HostSession &session() { return *session_; }
    const HostSession &session() const { return *session_; }
    const ExitPolicy &policy() const { return *policy_; }
    LineScheduler &scheduler() { return *scheduler_; }
    // The line, or none in a dry run.
    Transport *line() { return line_ ? &line_->transport() : nullptr; }
    // The line when it comes back by itself (HostSetup::reconnect), for its
    // events; otherwise none. Its failures, in a call or a refresh, are told
    // by its events and end nothing.
    ReconnectingLine *reconnectingLine() { return reconnecting_; }
    std::chrono::milliseconds refreshInterval() const { return refresh_; }
    // The line's settings (those a record carries without a line).
    const LineSettings &lineSettings() const { return settings_; }

    // Called on the way out, in the order added, before the stops: what the
    // front end must stop so that no call follows (its script, its keys,
    // its server). The exit policy's wayOut() is set by then.
    void onLeaving(std::function<void()> stop) { leaving_.push_back(std::move(stop)); }
    // Called once the stops have left (the policy's outcome is set).
    void onStopped(std::function<void()> done) { stopped_.push_back(std::move(done)); }

    // Starts the line's reading and the signals (the scheduler makes the
    // refreshes from the start). Throws SetupError when the signals cannot
    // be caught.
    void start();

    // Takes a way out: the first one stops what onLeaving added, the
    // scheduler (the calls waiting are dropped), the line's reading and the
    // signals, throws away what the line has not sent yet (unless it may
    // hold a stop), runs the stop policy, and stops the loop; it returns
    // true. Later ones are kept for the messages and return false.
    bool leave(const WayOut &way);
    bool left() const { return policy_->left(); }
    // As ExitPolicy::exitStatus.
    int exitStatus(bool badLines) const { return policy_->exitStatus(badLines); }

private:
    asio::io_context &io_;
    std::chrono::milliseconds refresh_;
    LineSettings settings_;
    std::unique_ptr<PortSink> line_;
    ReconnectingLine *reconnecting_ = nullptr; // the line_'s, when it reconnects
    std::unique_ptr<RecordSink> record_;
    MonotonicClock clock_;
    std::unique_ptr<HostSession> session_;
    std::unique_ptr<ExitPolicy> policy_;
    std::unique_ptr<LineScheduler> scheduler_;
    std::optional<ExitSignals> signals_;
    std::vector<std::function<void()>> leaving_, stopped_;
};

} // namespace ptztools
