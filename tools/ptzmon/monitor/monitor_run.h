// ptzmon on the event loop: the byte source feeds the monitor, a tick every
// 100 ms lets it notice quiet lines and lost motions, and the run ends at
// the end of input, on a lost line, on a stop asked for (a signal) or when
// the report's output fails. Asked to stop, it first takes in what the line
// still holds.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "asio.h"
#include "line_monitor.h"
#include "transport.h"

namespace ptztools {

class MonitorRun {
public:
    MonitorRun(asio::io_context &io, ByteStream &source, LineMonitor &monitor);

    // Starts reading; the loop's run() returns once the run has ended.
    void start();
    // Ends the run after a short drain of the line.
    void requestStop();
    // Ends the run at once, naming what failed.
    void fail(const std::string &message);

    // Called once when the run has ended.
    void onEnded(std::function<void()> listener) { endedListener_ = std::move(listener); }
    bool ended() const { return ended_; }
    // Why the run ended badly: the line was lost, or fail() was called.
    const std::optional<std::string> &failure() const { return failure_; }

private:
    void tickLater();
    void finish();

    asio::io_context &io_;
    ByteStream &source_;
    LineMonitor &monitor_;
    asio::steady_timer ticker_;
    asio::steady_timer drain_;
    bool stopping_ = false;
    bool ended_ = false;
    std::optional<std::string> failure_;
    std::function<void()> endedListener_;
};

} // namespace ptztools
