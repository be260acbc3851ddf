/*
 * Passes received bytes to the analysis and the capture, and hands back those for the telegram
 * report. Without marks the caller's own view comes back. With marks the parser calls clean and
 * marked, which gather the bytes in unmarked_, so the view returned holds only until the next
 * received or finish.
 */
#include "line_tap.h"

namespace ptztools {

LineTap::LineTap(LineAnalysis &analysis, CaptureWriter *capture, bool marked)
    : analysis_(analysis), capture_(capture), marked_(marked)
{
    if (capture_ != nullptr)
        capture_->onFailure([this](const std::string &message) { captureFailed(message); });
}

LineTap::~LineTap()
{
    if (capture_ != nullptr)
        capture_->onFailure(nullptr);
}

void LineTap::captureFailed(const std::string &message)
{
    // A capture that fails ends there (told once: thrown, or from its
    // background); the analysis goes on.
    captureFailure_ = message;
    capture_ = nullptr;
    if (captureFailed_)
        captureFailed_(*captureFailure_);
}

template <typename Write> void LineTap::capture(Write write)
{
    // After a failure the pointer is null, so later writes are skipped and the capture ends at its
    // first error.
    if (capture_ == nullptr)
        return;
    try {
        write(*capture_);
    } catch (const CaptureError &e) {
        captureFailed(e.what());
    }
}

void LineTap::clean(std::string_view bytes)
{
    analysis_.arrived(bytes, now_);
    capture([&](CaptureWriter &c) { c.data(bytes, now_); });
    unmarked_ += bytes;
}

void LineTap::marked(char byte)
{
    analysis_.markedByte(byte, now_);
    capture([&](CaptureWriter &c) { c.marked(byte, now_); });
    unmarked_ += byte;
}

std::string_view LineTap::received(std::string_view bytes, Micros now)
{
    // Set before the parser runs, since clean and marked stamp their bytes with it.
    now_ = now;
    if (!marked_) {
        analysis_.arrived(bytes, now);
        capture([&](CaptureWriter &c) { c.data(bytes, now); });
        return bytes;
    }
    unmarked_.clear();
    parser_.feed(bytes, *this);
    return unmarked_;
}

std::string_view LineTap::finish(Micros now)
{
    now_ = now;
    unmarked_.clear();
    // Flushed before the analysis finishes, so that bytes held back are still counted.
    if (marked_)
        parser_.flush(*this);
    analysis_.finish(now);
    capture([&](CaptureWriter &c) { c.end(now); });
    return unmarked_;
}

} // namespace ptztools
