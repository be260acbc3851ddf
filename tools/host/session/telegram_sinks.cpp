/*
 * Stamps sent bytes with the microseconds since the sink was built and hands them to a capture,
 * whose CaptureError becomes SetupError while opening and OutputError afterwards. send, the
 * failure listener and finish share done_, so a capture that failed or ended gets no second end
 * record.
 */
#include "telegram_sinks.h"

#include "setup_error.h"

namespace ptztools {

RecordSink::RecordSink(asio::io_context &io, const std::string &path, const LineSettings &line)
    : start_(std::chrono::steady_clock::now())
{
    try {
        capture_.emplace(io, path, line, utcNow(), "the record file");
    } catch (const CaptureError &e) {
        throw SetupError(e.what());
    }
}

RecordSink::~RecordSink()
{
    try {
        finish(kWriterSettleTime);
    } catch (const OutputError &) {
        // Nothing is left to report it: the session ended before it began.
    }
}

std::int64_t RecordSink::micros() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

void RecordSink::send(std::string_view bytes)
{
    try {
        capture_->data(bytes, micros());
    } catch (const CaptureError &e) {
        done_ = true;
        throw OutputError(e.what());
    }
}

void RecordSink::onFailure(std::function<void(const std::string &message)> listener)
{
    // The wrapper sets done_ even when the listener is empty, so that finish leaves a failed
    // capture alone.
    capture_->onFailure([this, listener = std::move(listener)](const std::string &message) {
        done_ = true;
        if (listener)
            listener(message);
    });
}

void RecordSink::finish(std::chrono::milliseconds patience)
{
    if (done_)
        return;
    // Set before end runs, so that an end that throws is not tried again by the destructor.
    done_ = true;
    try {
        capture_->end(micros(), patience);
    } catch (const CaptureError &e) {
        throw OutputError(e.what());
    }
}

} // namespace ptztools
