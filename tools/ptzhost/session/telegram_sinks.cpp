#include "telegram_sinks.h"

#include <cerrno>
#include <cstring>

#include "capture_writer.h"
#include "setup_error.h"

namespace ptztools {

RecordSink::RecordSink(const std::string &path, const LineSettings &line)
    : file_(path, std::ios::binary | std::ios::trunc), path_(path),
      start_(std::chrono::steady_clock::now())
{
    if (!file_)
        throw SetupError(path + ": cannot create the record file: " + std::strerror(errno));
    write(CaptureEncoder::header(line, utcNow()));
}

RecordSink::~RecordSink()
{
    std::string end;
    encoder_.end(micros(), end);
    file_.write(end.data(), static_cast<std::streamsize>(end.size()));
}

std::int64_t RecordSink::micros() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

void RecordSink::write(const std::string &bytes)
{
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file_.flush();
    if (!file_)
        throw SetupError(path_ + ": cannot write the record file");
}

void RecordSink::send(std::string_view bytes)
{
    std::string record;
    encoder_.data(bytes, micros(), record);
    write(record);
}

} // namespace ptztools
