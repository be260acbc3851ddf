#include "capture_writer.h"

#include <ctime>

namespace ptztools {

CaptureWriter::CaptureWriter(asio::io_context &io, const std::string &path,
                             const LineSettings &line, const std::string &started, std::string what)
    : path_(path), what_(std::move(what)),
      file_(io, openCaptureFile(path, what_), BackgroundWriter::Ownership::Close, kCaptureBacklog,
            [this](const std::string &reason) {
                if (told_)
                    return;
                told_ = true;
                if (failed_)
                    failed_(path_ + ": cannot write " + what_ + ": " + reason);
            })
{
    // The header taken is the sign that the file takes bytes at all (not
    // /dev/full): told before listening starts.
    put(CaptureEncoder::header(line, started));
    settle(kWriterSettleTime);
}

CaptureWriter::~CaptureWriter()
{
    // end() waited already; a failed file takes nothing more.
    if (!ended_ && !told_)
        file_.settle(kWriterSettleTime);
}

void CaptureWriter::fail(const std::string &reason)
{
    told_ = true;
    throw CaptureError(path_ + ": cannot write " + what_ + ": " + reason);
}

void CaptureWriter::put(std::string_view bytes)
{
    if (ended_)
        throw CaptureError(path_ + ": " + what_ + " is closed");
    if (file_.offer(bytes))
        return;
    if (const auto failure = file_.failure())
        fail(*failure);
    fail("its reader took nothing more while " + std::to_string(file_.waiting()) + " bytes waited");
}

void CaptureWriter::settle(std::chrono::milliseconds patience)
{
    if (file_.settle(patience))
        return;
    if (const auto failure = file_.failure())
        fail(*failure);
    fail("its reader did not take its last " + std::to_string(file_.waiting()) + " bytes within " +
         std::to_string(patience.count()) + " ms");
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

void CaptureWriter::end(std::int64_t micros, std::chrono::milliseconds patience)
{
    record_.clear();
    encoder_.end(micros, record_);
    put(record_);
    ended_ = true;
    settle(patience);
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
