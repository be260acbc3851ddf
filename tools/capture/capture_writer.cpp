#include "capture_writer.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace ptztools {

CaptureWriter::CaptureWriter(const std::string &path, const LineSettings &line,
                             const std::string &started)
    : path_(path)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        throw CaptureError(path + ": cannot create the capture: " + std::strerror(errno));
    put(CaptureEncoder::header(line, started));
}

CaptureWriter::~CaptureWriter()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

// Each record reaches the file at once: the capture of a process that is
// killed keeps what it heard.
void CaptureWriter::put(std::string_view bytes)
{
    if (file_ == nullptr)
        throw CaptureError(path_ + ": the capture is closed");
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
        std::fflush(file_) != 0)
        throw CaptureError(path_ + ": cannot write the capture: " + std::strerror(errno));
}

void CaptureWriter::data(std::string_view bytes, std::int64_t micros)
{
    record_.clear();
    encoder_.data(bytes, micros, record_);
    put(record_);
}

void CaptureWriter::marked(char byte, std::int64_t micros)
{
    record_.clear();
    encoder_.marked(byte, micros, record_);
    put(record_);
}

void CaptureWriter::end(std::int64_t micros)
{
    record_.clear();
    encoder_.end(micros, record_);
    put(record_);
    std::FILE *f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
        throw CaptureError(path_ + ": cannot write the capture: " + std::strerror(errno));
}

std::string utcNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

} // namespace ptztools
