// A capture played back on ptzmon's loop: each record at its own time (as
// recorded, or `speed` times as fast; 0: at once), into the analysis with
// the capture's time and on to the decoder stage stamped with it, with the
// monitor's ticks in the capture's time too. The summary is the live run's.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "analysis_stage.h"
#include "asio.h"
#include "capture_reader.h"
#include "line_monitor.h"

namespace ptztools {

class ReplayRun {
public:
    // forward: hand the bytes to the decoder stage too (not with --summary).
    ReplayRun(asio::io_context &io, CaptureReader &capture, double speed, AnalysisStage &stage,
              LineMonitor &monitor, bool forward, MonitorTime start);

    void start();
    // Ends the replay at the record it has reached.
    void requestStop();
    void fail(const std::string &message);
    void onEnded(std::function<void()> listener) { endedListener_ = std::move(listener); }
    // A damaged capture, or fail().
    const std::optional<std::string> &failure() const { return failure_; }

private:
    void step();
    void play(const CaptureRecord &record);
    void finish();

    asio::io_context &io_;
    CaptureReader &capture_;
    double speed_;
    AnalysisStage &stage_;
    LineMonitor &monitor_;
    bool forward_;
    MonitorTime start_;
    std::chrono::steady_clock::time_point wallStart_;
    asio::steady_timer timer_;
    std::optional<CaptureRecord> waiting_; // read, not yet due
    Micros at_ = 0;                        // the last record played
    Micros nextTick_;
    bool ended_ = false;
    std::optional<std::string> failure_;
    std::function<void()> endedListener_;
};

} // namespace ptztools
