#include "telegram_sinks.h"

#include "capture_writer.h"
#include "setup_error.h"

namespace ptztools {

RecordSink::RecordSink(asio::io_context &io, const std::string &path, const LineSettings &line)
    : file_(io, path,
            [this](const std::string &message) {
                done_ = true;
                if (failed_)
                    failed_(message);
            }),
      start_(std::chrono::steady_clock::now())
{
    // The header taken is the sign that the file takes bytes at all (not
    // /dev/full): told before the first call, not after it.
    try {
        file_.write(CaptureEncoder::header(line, utcNow()));
        file_.settle(kSinkFinishTime);
    } catch (const OutputError &e) {
        throw SetupError(e.what());
    }
}

RecordSink::~RecordSink()
{
    try {
        finish(kSinkFinishTime);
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
    std::string record;
    encoder_.data(bytes, micros(), record);
    try {
        file_.write(record);
    } catch (const OutputError &) {
        done_ = true;
        throw;
    }
}

void RecordSink::finish(std::chrono::milliseconds patience)
{
    if (done_)
        return;
    done_ = true;
    std::string end;
    encoder_.end(micros(), end);
    file_.write(end);
    file_.settle(patience);
}

} // namespace ptztools
