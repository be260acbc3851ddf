#include "replay_run.h"

#include <algorithm>

namespace ptztools {
namespace {

// As the live monitor ticks.
constexpr Micros kTick = 100 * kMicrosPerMs;
// Records played between two turns of the loop when they are all due, so
// that a signal is seen during a long replay.
constexpr int kBatch = 4096;
// The furthest a record is put off, a century: a slow replay of a long
// capture waits that long at most, and the sum cannot overflow the clock.
constexpr double kFurthestNanos = 100.0 * 365 * 24 * 3600 * 1e9;

// When a record `micros` into the capture is due, played `speed` times as
// fast from `start`: in floating point, clamped before it becomes a clock
// value, so that no capture time and no speed overflows it.
std::chrono::steady_clock::time_point dueAt(std::chrono::steady_clock::time_point start,
                                            Micros micros, double speed)
{
    const double nanos = std::min(static_cast<double>(micros) * 1000.0 / speed, kFurthestNanos);
    return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double, std::nano>(nanos));
}

} // namespace

ReplayRun::ReplayRun(asio::io_context &io, CaptureReader &capture, double speed,
                     AnalysisStage &stage, LineMonitor &monitor, bool forward, MonitorTime start)
    : io_(io), capture_(capture), speed_(speed), stage_(stage), monitor_(monitor),
      forward_(forward), start_(start), timer_(io), nextTick_(kTick)
{
}

void ReplayRun::start()
{
    wallStart_ = std::chrono::steady_clock::now();
    asio::post(io_, [this] { step(); });
}

void ReplayRun::step()
{
    for (int i = 0; i < kBatch && !ended_; ++i) {
        if (!waiting_) {
            CaptureRecord r;
            try {
                if (!capture_.next(r))
                    return finish();
            } catch (const CaptureError &e) {
                return fail(e.what());
            }
            waiting_ = r;
        }
        if (speed_ > 0) {
            const auto due = dueAt(wallStart_, waiting_->micros, speed_);
            if (due > std::chrono::steady_clock::now()) {
                stage_.flushOutput();
                timer_.expires_at(due);
                timer_.async_wait([this](boost::system::error_code ec) {
                    if (!ec)
                        step();
                });
                return;
            }
        }
        const CaptureRecord r = *waiting_;
        waiting_.reset();
        play(r);
    }
    stage_.flushOutput();
    if (!ended_)
        asio::post(io_, [this] { step(); });
}

void ReplayRun::play(const CaptureRecord &r)
{
    for (; nextTick_ <= r.micros; nextTick_ += kTick)
        monitor_.tick(start_ + std::chrono::microseconds(nextTick_));
    at_ = r.micros;
    const MonitorTime when = start_ + std::chrono::microseconds(r.micros);
    if (r.kind == CaptureRecord::Kind::End) {
        if (capture_.cutOff())
            monitor_.lineNote("the capture ends without its end record: it was cut off here", when);
        return finish();
    }
    stage_.recorded(r.bytes, r.kind == CaptureRecord::Kind::Marked, r.micros);
    if (forward_)
        monitor_.received(r.bytes, when);
}

void ReplayRun::requestStop() { finish(); }

void ReplayRun::fail(const std::string &message)
{
    if (!failure_)
        failure_ = message;
    finish();
}

void ReplayRun::finish()
{
    if (ended_)
        return;
    ended_ = true;
    timer_.cancel();
    monitor_.finish(start_ + std::chrono::microseconds(at_));
    if (endedListener_)
        endedListener_();
}

} // namespace ptztools
