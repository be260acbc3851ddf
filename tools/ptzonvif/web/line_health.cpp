/*
 * Stamps each telegram with the microseconds since construction, hands it to the line analysis and
 * keeps its text for display. The analysis holds running totals; snapshot() subtracts the totals
 * it marked the time before to get rates. Each call moves that mark, so two callers would split
 * the intervals between them.
 */
#include "line_health.h"

#include "byte_text.h"
#include "line_summary.h"
#include "telegram_decoder.h"
#include "telegram_meaning.h"

namespace ptzonvif {
namespace {

ptztools::AnalysisSettings settingsFor(const ptztools::LineSettings &line)
{
    ptztools::AnalysisSettings settings;
    settings.line = line;
    return settings;
}

} // namespace

LineHealth::LineHealth(const ptztools::LineSettings &line)
    : line_(line), analysis_(settingsFor(line)), start_(Clock::now())
{
}

ptztools::Micros LineHealth::micros() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
}

void LineHealth::send(std::string_view bytes)
{
    analysis_.arrived(bytes, micros());
    recent_.push_front(
        {ptztools::printableText(bytes), ptztools::meaningText(ptztools::decodeOne(bytes))});
    // The newest is at the front, so the one dropped is the oldest.
    if (recent_.size() > kRecent)
        recent_.pop_back();
}

nlohmann::json LineHealth::snapshot()
{
    const ptztools::Micros now = micros();
    const ptztools::LineFigures &figures = analysis_.figures();
    // The first snapshot measures from construction, as the mark starts at 0.
    const double seconds =
        static_cast<double>(now - last_.at) / static_cast<double>(ptztools::kMicrosPerSecond);
    const auto bytes = figures.bytes - last_.bytes;
    const auto telegrams = figures.telegrams - last_.telegrams;
    last_ = {now, figures.bytes, figures.telegrams};
    nlohmann::json recent = nlohmann::json::array();
    for (const Sent &sent : recent_)
        recent.push_back({{"bytes", sent.bytes}, {"meaning", sent.meaning}});
    // With no time elapsed the rates are 0.0 rather than a division by zero. With a byte time of 1
    // ms, 30 bytes in 1 s give an occupancy of 0.03.
    return {{"type", "line"},
            {"settings", ptztools::formatLineSettings(line_)},
            {"telegrams_per_second", seconds > 0 ? static_cast<double>(telegrams) / seconds : 0.0},
            {"occupancy", seconds > 0
                              ? static_cast<double>(bytes) * ptztools::byteSeconds(line_) / seconds
                              : 0.0},
            {"telegrams", figures.telegrams},
            {"recent", std::move(recent)}};
}

} // namespace ptzonvif
