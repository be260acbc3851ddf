#include "telegram_sinks.h"

#include "capture_writer.h"
#include "setup_error.h"

namespace ptztools {

RecordSink::RecordSink(const std::string &path, const LineSettings &line)
    : file_(openRecordFile(path)), start_(std::chrono::steady_clock::now())
{
    try {
        file_->write(CaptureEncoder::header(line, utcNow()));
    } catch (const OutputError &e) {
        throw SetupError(e.what());
    }
}

RecordSink::~RecordSink()
{
    if (failed_)
        return;
    std::string end;
    encoder_.end(micros(), end);
    try {
        file_->write(end);
    } catch (const OutputError &) {
        // The session is over; what failed was told with the last telegram.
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
        file_->write(record);
    } catch (const OutputError &) {
        failed_ = true;
        throw;
    }
}

} // namespace ptztools
