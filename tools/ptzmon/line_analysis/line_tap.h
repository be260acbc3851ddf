// Where the line's bytes enter the analysis: the marks of a terminal that
// marks receive errors come off, every byte goes into the capture with its
// time, and into the analysis. What is left for the telegram report is the
// bytes as received, an errored byte as the value it came with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "capture_writer.h"
#include "line_analysis.h"
#include "marked_bytes.h"

namespace ptztools {

class LineTap final : private MarkedSink {
public:
    // capture may be null. marked: the bytes come from a terminal that marks
    // receive errors (PARMRK).
    LineTap(LineAnalysis &analysis, CaptureWriter *capture, bool marked);
    ~LineTap();
    LineTap(const LineTap &) = delete;
    LineTap &operator=(const LineTap &) = delete;

    // Bytes read at `now`; gives the bytes for the telegram report.
    std::string_view received(std::string_view bytes, Micros now);
    void tick(Micros now) { analysis_.tick(now); }
    // Listening ended; gives what the marks held back for the telegram
    // report.
    std::string_view finish(Micros now);

    // Why the capture stopped (a full disk, a reader that fell behind, ...):
    // it ends at the first failure, the analysis goes on. A write that fails
    // in the capture's background is told on its loop, as it fails.
    const std::optional<std::string> &captureFailure() const { return captureFailure_; }
    // Told once, as the capture fails.
    void onCaptureFailure(std::function<void(const std::string &)> listener)
    {
        captureFailed_ = std::move(listener);
    }

private:
    void clean(std::string_view bytes) override;
    void marked(char byte) override;
    template <typename Write> void capture(Write write);
    void captureFailed(const std::string &message);

    LineAnalysis &analysis_;
    CaptureWriter *capture_;
    bool marked_;
    MarkedByteParser parser_;
    Micros now_ = 0;
    std::string unmarked_;
    std::optional<std::string> captureFailure_;
    std::function<void(const std::string &)> captureFailed_;
};

} // namespace ptztools
