#include "analysis_stage.h"

#include <nlohmann/json.hpp>
#include <sstream>

#ifndef _WIN32
#    include <sys/ioctl.h>
#    include <unistd.h>
#endif

#include "capture_format.h"
#include "capture_reader.h"
#include "line_summary.h"

namespace ptztools {
namespace {

std::size_t terminalColumns()
{
#ifdef TIOCGWINSZ
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        return size.ws_col;
#endif
    return 0;
}

// The source as the monitor sees it, its bytes through the tap first. A
// file or a pipe may carry a capture (ptzhost --record into a pipe): then
// its records go into the analysis with their own times, and their bytes on
// to the decoder stage.
class TappedStream final : public ByteStream {
public:
    TappedStream(ByteStream &inner, LineTap &tap, AnalysisStage &stage, bool forward,
                 bool mayBeCapture)
        : inner_(inner), tap_(tap), stage_(stage), forward_(forward), probing_(mayBeCapture)
    {
    }
    const std::string &name() const override { return inner_.name(); }
    void start(Handlers handlers) override
    {
        handlers_ = std::move(handlers);
        inner_.start({[this](std::string_view bytes) { received(bytes); },
                      [this](const std::optional<std::string> &failure) {
                          if (probing_ && !probe_.empty()) {
                              probing_ = false;
                              plain(probe_);
                          }
                          handlers_.ended(failure);
                      }});
    }
    void stop() override { inner_.stop(); }

private:
    void received(std::string_view bytes)
    {
        if (probing_) {
            probe_ += bytes;
            const std::string_view mark = capture::kMark;
            if (probe_.size() < mark.size() && mark.substr(0, probe_.size()) == probe_)
                return; // not yet known
            probing_ = false;
            if (capture::looksLikeCapture(probe_))
                capture_.emplace(inner_.name());
            const std::string held = std::move(probe_);
            return capture_ ? recorded(held) : plain(held);
        }
        if (capture_)
            recorded(bytes);
        else
            plain(bytes);
    }
    void plain(std::string_view bytes)
    {
        const std::string_view clean =
            tap_.received(bytes, stage_.micros(std::chrono::steady_clock::now()));
        stage_.takeReceiveErrors();
        if (forward_ && !clean.empty())
            handlers_.received(clean);
    }
    void recorded(std::string_view bytes)
    {
        try {
            capture_->feed(bytes, [this](const CaptureRecord &r) {
                if (r.kind == CaptureRecord::Kind::End || r.bytes.empty())
                    return;
                stage_.recorded(r.bytes, r.kind == CaptureRecord::Kind::Marked, r.micros);
                if (forward_)
                    handlers_.received(r.bytes);
            });
            stage_.streamAt(capture_->micros());
        } catch (const CaptureError &e) {
            inner_.stop();
            handlers_.ended(std::string(e.what()));
        }
    }

    ByteStream &inner_;
    LineTap &tap_;
    AnalysisStage &stage_;
    bool forward_;
    bool probing_;
    std::string probe_;
    std::optional<CaptureStream> capture_;
    Handlers handlers_;
};

} // namespace

AnalysisStage::AnalysisStage(Renderer &renderer, const Options &options, MonitorTime start)
    : renderer_(renderer), start_(start), analysis_(options.settings),
      tap_(analysis_, options.capture, options.marked), flushOutput_(options.flushOutput),
      receiveErrors_(options.receiveErrors)
{
    tap_.onCaptureFailure(options.captureFailed);
    if (options.liveTable)
        table_.emplace([this](const std::string &text) { renderer_.textOnly(text); },
                       terminalColumns());
}

Micros AnalysisStage::micros(MonitorTime now) const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
}

std::unique_ptr<ByteStream> AnalysisStage::tapped(ByteStream &source, bool forward,
                                                  bool mayBeCapture)
{
    return std::make_unique<TappedStream>(source, tap_, *this, forward, mayBeCapture);
}

void AnalysisStage::recorded(std::string_view bytes, bool markedByte, Micros when)
{
    analysis_.timesRecorded();
    if (markedByte)
        analysis_.markedByte(bytes[0], when);
    else
        analysis_.arrived(bytes, when);
}

void AnalysisStage::tick(MonitorTime now)
{
    const Micros t = micros(now);
    takeReceiveErrors();
    analysis_.tick(t);
    if (table_)
        table_->update(analysis_, t, std::chrono::steady_clock::now());
    flushOutput();
}

void AnalysisStage::finish(MonitorTime now)
{
    if (finished_)
        return;
    finished_ = true;
    takeReceiveErrors();
    // A capture that came through a pipe ends at its own last time.
    tap_.finish(streamAt_ ? *streamAt_ : micros(now));
    if (table_)
        table_->erase();
    Summary summary = summarize(analysis_);
    summary.captureFailure = tap_.captureFailure();
    std::ostringstream text;
    writeSummaryText(text, summary);
    renderer_.item(summaryJson(summary), text.str());
    flushOutput();
}

} // namespace ptztools
