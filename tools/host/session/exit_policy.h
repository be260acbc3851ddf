// Every way out of a host, in one place: the first one runs the stop policy
// (HostSession::stopEverything) once, waits until the stops have left on the
// line, completes the record, and decides the exit status. A second way out
// that comes while the first is handled (an output failing during the stops)
// is kept for the message but changes nothing else. The script mode, the interactive mode
// and the ONVIF gateway all leave through here, each on its own loop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host_session.h"
#include "transport.h"

namespace ptztools {

struct WayOut {
    enum class Kind { Finished, Signal, LineFailed, OutputFailed, InputFailed, InternalError };
    Kind kind = Kind::Finished;
    int signal = 0;      // Kind::Signal
    std::string message; // what failed, a complete sentence part ("standard output: ...")

    static WayOut finished(std::string what) { return {Kind::Finished, 0, std::move(what)}; }
    static WayOut bySignal(int number) { return {Kind::Signal, number, {}}; }
    static WayOut lineFailed(std::string m) { return {Kind::LineFailed, 0, std::move(m)}; }
    static WayOut outputFailed(std::string m) { return {Kind::OutputFailed, 0, std::move(m)}; }
    static WayOut inputFailed(std::string m) { return {Kind::InputFailed, 0, std::move(m)}; }
    static WayOut internalError(std::string m) { return {Kind::InternalError, 0, std::move(m)}; }
    // A failure thrown by a session call: the line (PortError), an output
    // (OutputError), or anything else.
    static WayOut failure(const std::exception &e);

    // "the end of the script", "signal SIGTERM", "the line failed", ...
    std::string describe() const;
};

class ExitPolicy {
public:
    explicit ExitPolicy(HostSession &session) : session_(session) {}

    // Drained after the stops, so that they reach the line before the
    // process ends.
    void addLine(Transport &line) { lines_.push_back(&line); }
    // Called first thing on the way out: timers and inputs stop.
    void onLeaving(std::function<void()> listener) { leaving_ = std::move(listener); }

    // Takes a way out. The first runs the stop policy and returns true;
    // later ones are remembered and return false.
    bool leave(const WayOut &way);

    bool left() const { return first_.has_value(); }
    const std::optional<WayOut> &wayOut() const { return first_; }
    // Failures besides the first way out, for the messages.
    const std::vector<std::string> &laterFailures() const { return later_; }
    // The cameras that were moving or focusing when the stop began.
    const std::vector<int> &wereMoving() const { return wereMoving_; }
    const StopOutcome &outcome() const { return outcome_; }

    // 0 done (1 with bad script lines), 2 for a failure of the line, an
    // output or the host itself (also when only the stops failed), 128 + N
    // after signal N.
    int exitStatus(bool badLines) const;

private:
    HostSession &session_;
    std::vector<Transport *> lines_;
    std::function<void()> leaving_;
    std::optional<WayOut> first_;
    std::vector<std::string> later_;
    std::vector<int> wereMoving_;
    StopOutcome outcome_;
};

// What the way out did, as one sentence: "the end of the script: stopped
// camera 4, which was still moving", "signal SIGTERM: camera 2 had already
// stopped (no stop sent)", "the line failed: the stops to camera 1 may not
// have arrived". Only after the policy has left.
std::string stopSentence(const ExitPolicy &policy);

// "1, 3 and 12".
std::string cameraList(const std::vector<int> &cameras);

} // namespace ptztools
