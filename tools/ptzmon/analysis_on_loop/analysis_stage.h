// The line analysis on ptzmon's loop. It takes the bytes off the byte source
// before the decoder stage (marks of receive errors off, into the capture
// and the analysis), is told the monitor's ticks and its end, keeps the
// table on a terminal's screen, and prints the summary through the report's
// renderer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "capture_writer.h"
#include "line_analysis.h"
#include "line_observer.h"
#include "line_tap.h"
#include "live_table.h"
#include "renderer.h"
#include "transport.h"

namespace ptztools {

class AnalysisStage final : public LineObserver {
public:
    struct Options {
        AnalysisSettings settings;
        // Put the table on the screen while listening (text on a terminal).
        bool liveTable = false;
        // The source's bytes carry the marks of receive errors (PARMRK).
        bool marked = false;
        // Asks the port for the framing and parity errors it reported apart
        // from the bytes since it was last asked (a Windows COM port); asked
        // after each read, on each tick and at the end. May be empty.
        std::function<std::uint64_t()> receiveErrors;
        // Where to capture what is heard; may be null.
        CaptureWriter *capture = nullptr;
        // Told at once when the capture fails (it stops there; the analysis
        // goes on, and the summary says so too). May be empty.
        std::function<void(const std::string &)> captureFailed;
        // Flushes the report's output: it is written in batches, one for each
        // run of bytes read and each tick.
        std::function<void()> flushOutput;
    };

    AnalysisStage(Renderer &renderer, const Options &options, MonitorTime start);

    // A byte source whose bytes pass through the analysis first; with
    // `forward` false the decoder stage gets none (--summary). mayBeCapture:
    // a file or a pipe, which may carry a capture rather than raw bytes.
    std::unique_ptr<ByteStream> tapped(ByteStream &source, bool forward, bool mayBeCapture);
    // A capture through a pipe has reached this time of its own.
    void streamAt(Micros when) { streamAt_ = when; }
    // Bytes from elsewhere (a replay) at their own time: into the analysis
    // only; gives the bytes for the decoder stage.
    void recorded(std::string_view bytes, bool markedByte, Micros when);

    void telegram(const Telegram &, MonitorTime) override {}
    void malformed(const Malformed &, MonitorTime) override {}
    void tick(MonitorTime now) override;
    void finish(MonitorTime now) override;

    const LineAnalysis &analysis() const { return analysis_; }
    // Ends a batch of the report's output.
    void flushOutput() const
    {
        if (flushOutput_)
            flushOutput_();
    }
    // Why the capture stopped, if it failed.
    const std::optional<std::string> &captureFailure() const { return tap_.captureFailure(); }
    Micros micros(MonitorTime now) const;
    // Adds what the port reported apart from the bytes.
    void takeReceiveErrors()
    {
        if (receiveErrors_)
            analysis_.receiveErrors(receiveErrors_());
    }

private:
    Renderer &renderer_;
    MonitorTime start_;
    LineAnalysis analysis_;
    LineTap tap_;
    std::optional<LiveTable> table_;
    std::function<void()> flushOutput_;
    std::function<std::uint64_t()> receiveErrors_;
    std::optional<Micros> streamAt_;
    bool finished_ = false;
};

} // namespace ptztools
