#include "capture_writer.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "capture_format.h"

namespace ptztools {

CaptureWriter::CaptureWriter(const std::string &path, const LineSettings &line,
                             const std::string &started)
    : path_(path)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        throw CaptureError(path + ": cannot create the capture: " + std::strerror(errno));
    put(capture::kMark);
    put("line=" + formatLineSettings(line) + " started=" + started + "\n");
    flush();
}

CaptureWriter::~CaptureWriter()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

void CaptureWriter::put(std::string_view bytes)
{
    if (file_ == nullptr)
        throw CaptureError(path_ + ": the capture is closed");
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        throw CaptureError(path_ + ": cannot write the capture: " + std::strerror(errno));
}

void CaptureWriter::flush()
{
    // Each record reaches the file at once: a capture of a process that is
    // killed keeps what it heard.
    if (std::fflush(file_) != 0)
        throw CaptureError(path_ + ": cannot write the capture: " + std::strerror(errno));
}

void CaptureWriter::number(std::uint64_t n)
{
    char bytes[10];
    std::size_t count = 0;
    do {
        char b = static_cast<char>(n & 0x7F);
        n >>= 7;
        if (n != 0)
            b = static_cast<char>(b | 0x80);
        bytes[count++] = b;
    } while (n != 0);
    put(std::string_view(bytes, count));
}

void CaptureWriter::record(char type, std::int64_t micros)
{
    const std::int64_t delta = micros > last_ ? micros - last_ : 0;
    last_ += delta;
    put(std::string_view(&type, 1));
    number(static_cast<std::uint64_t>(delta));
}

void CaptureWriter::data(std::string_view bytes, std::int64_t micros)
{
    if (bytes.empty())
        return;
    record(capture::kData, micros);
    number(bytes.size());
    put(bytes);
    flush();
}

void CaptureWriter::marked(char byte, std::int64_t micros)
{
    record(capture::kMarked, micros);
    put(std::string_view(&byte, 1));
    flush();
}

void CaptureWriter::end(std::int64_t micros)
{
    record(capture::kEnd, micros);
    flush();
    std::FILE *f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
        throw CaptureError(path_ + ": cannot write the capture: " + std::strerror(errno));
}

std::string utcNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

} // namespace ptztools
