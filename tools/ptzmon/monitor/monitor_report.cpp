#include <nlohmann/json.hpp>

#include "monitor_report.h"

#include "byte_text.h"
#include "telegram_output.h"
#include "time_text.h"

namespace ptztools {
namespace {

void appendRenewed(std::string &text, const CameraState &s, MonitorTime now)
{
    if (!s.motionRenewed)
        return;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *s.motionRenewed).count();
    text += ", motion renewed ";
    text += std::to_string(ms);
    text += " ms ago";
}

} // namespace

MonitorReport::MonitorReport(Renderer &renderer, std::chrono::milliseconds timerInterval,
                             MonitorTime start)
    : renderer_(renderer), start_(start), model_(timerInterval)
{
}

long long MonitorReport::millis(MonitorTime now) const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
}

void MonitorReport::announceVirtualCamera(const std::string &where, const std::string &link,
                                          const LineSettings &settings)
{
    renderer_.item({{"event", "virtual"},
                    {"path", where},
                    {"link", link},
                    {"line", formatLineSettings(settings)}},
                   "virtual camera on " + where + (link.empty() ? "" : " (link " + link + ")") +
                       ", line " + formatLineSettings(settings) + "\n");
}

void MonitorReport::telegram(const Telegram &t, MonitorTime now)
{
    std::vector<CameraFlag> flags = model_.receive(t, now);
    const CameraState &state = model_.cameras().at(t.address);
    renderer_.lazyItem(
        [&]() -> const std::string & {
            line_.clear();
            addTelegramFields(line_, t);
            line_.add("event", "telegram")
                .add("time_ms", millis(now))
                .add("state", describeState(state));
            if (state.dome) {
                const Position p = state.dome->position(now);
                line_.addDecimal("pan_deg", p.pan, 3)
                    .addDecimal("tilt_deg", p.tilt, 3)
                    .addDecimal("zoom", p.zoom, 4);
            }
            return line_.line();
        },
        [&]() -> const std::string & {
            std::string &text = text_;
            text.clear();
            text += "rx ";
            text += secondsText(now - start_, 8);
            text += "  cam ";
            text += t.address;
            text += "  ";
            text += kindName(t.kind);
            text += "  ";
            text += std::to_string(t.bytes.size());
            text += " bytes  ";
            appendPrintableText(text, t.bytes);
            text += "  ";
            text += t.meaning;
            text += "\n    camera ";
            text += t.address;
            text += " now: ";
            appendState(text, state);
            appendPosition(text, state, now);
            appendRenewed(text, state, now);
            text += '\n';
            return text;
        });
    if (!flags.empty())
        show(flags, now);
    // A telegram that renews a motion may follow a long silence: look again.
    show(model_.check(now), now);
}

void MonitorReport::malformed(const Malformed &m, MonitorTime now)
{
    ++malformedRuns_;
    malformedBytes_ += m.bytes.size();
    renderer_.lazyItem(
        [&]() -> const std::string & {
            line_.clear();
            addTelegramFields(line_, m);
            return line_.add("event", "malformed").add("time_ms", millis(now)).line();
        },
        [&] {
            return "rx " + secondsText(now - start_, 8) + "  MALFORMED " +
                   std::to_string(m.bytes.size()) + " bytes: " + m.reason + "\n    hex " +
                   hexText(m.bytes) + "  " + printableText(m.bytes) + "\n";
        });
}

void MonitorReport::tick(MonitorTime now) { show(model_.check(now), now); }

void MonitorReport::lineNote(const std::string &message, MonitorTime now)
{
    renderer_.item({{"event", "line"}, {"time_ms", millis(now)}, {"message", message}},
                   "-- " + secondsText(now - start_, 8) + "  " + message + "\n");
}

void MonitorReport::show(const std::vector<CameraFlag> &flags, MonitorTime now)
{
    for (const CameraFlag &f : flags)
        renderer_.lazyItem(
            [&] {
                return nlohmann::json{{"event", "flag"},
                                      {"time_ms", millis(now)},
                                      {"address", f.address},
                                      {"message", f.message}};
            },
            [&] {
                return "!! " + secondsText(now - start_, 8) + "  cam " + f.address + ": " +
                       f.message + "\n";
            });
}

void MonitorReport::finish(MonitorTime now)
{
    // The summary is the line analysis's (analysis_on_loop/analysis_stage.h).
    show(model_.check(now), now);
}

} // namespace ptztools
