#include "analysis_stage.h"

#include <sstream>

#ifndef _WIN32
#    include <sys/ioctl.h>
#    include <unistd.h>
#endif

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

// The source as the monitor sees it, its bytes through the tap first.
class TappedStream final : public ByteStream {
public:
    TappedStream(ByteStream &inner, LineTap &tap, const AnalysisStage &stage, bool forward)
        : inner_(inner), tap_(tap), stage_(stage), forward_(forward)
    {
    }
    const std::string &name() const override { return inner_.name(); }
    void start(Handlers handlers) override
    {
        handlers_ = std::move(handlers);
        inner_.start(
            {[this](std::string_view bytes) {
                 const std::string_view clean =
                     tap_.received(bytes, stage_.micros(std::chrono::steady_clock::now()));
                 if (forward_ && !clean.empty())
                     handlers_.received(clean);
             },
             [this](const std::optional<std::string> &failure) { handlers_.ended(failure); }});
    }
    void stop() override { inner_.stop(); }

private:
    ByteStream &inner_;
    LineTap &tap_;
    const AnalysisStage &stage_;
    bool forward_;
    Handlers handlers_;
};

} // namespace

AnalysisStage::AnalysisStage(Renderer &renderer, const Options &options, MonitorTime start)
    : renderer_(renderer), start_(start), analysis_(options.settings),
      tap_(analysis_, options.capture, options.marked), flushOutput_(options.flushOutput)
{
    if (options.liveTable)
        table_.emplace([this](const std::string &text) { renderer_.textOnly(text); },
                       terminalColumns());
}

Micros AnalysisStage::micros(MonitorTime now) const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
}

std::unique_ptr<ByteStream> AnalysisStage::tapped(ByteStream &source, bool forward)
{
    return std::make_unique<TappedStream>(source, tap_, *this, forward);
}

void AnalysisStage::recorded(std::string_view bytes, bool markedByte, Micros when)
{
    if (markedByte)
        analysis_.markedByte(bytes[0], when);
    else
        analysis_.arrived(bytes, when);
}

void AnalysisStage::tick(MonitorTime now)
{
    const Micros t = micros(now);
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
    tap_.finish(micros(now));
    if (table_)
        table_->erase();
    const Summary summary = summarize(analysis_);
    std::ostringstream text;
    writeSummaryText(text, summary);
    renderer_.item(summaryJson(summary), text.str());
    flushOutput();
}

} // namespace ptztools
