#include "line_tap.h"

namespace ptztools {

LineTap::LineTap(LineAnalysis &analysis, CaptureWriter *capture, bool marked)
    : analysis_(analysis), capture_(capture), marked_(marked)
{
}

void LineTap::clean(std::string_view bytes)
{
    if (capture_ != nullptr)
        capture_->data(bytes, now_);
    analysis_.arrived(bytes, now_);
    unmarked_ += bytes;
}

void LineTap::marked(char byte)
{
    if (capture_ != nullptr)
        capture_->marked(byte, now_);
    analysis_.markedByte(byte, now_);
    unmarked_ += byte;
}

std::string_view LineTap::received(std::string_view bytes, Micros now)
{
    now_ = now;
    if (!marked_) {
        if (capture_ != nullptr)
            capture_->data(bytes, now);
        analysis_.arrived(bytes, now);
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
    if (marked_)
        parser_.flush(*this);
    analysis_.finish(now);
    if (capture_ != nullptr)
        capture_->end(now);
    return unmarked_;
}

} // namespace ptztools
