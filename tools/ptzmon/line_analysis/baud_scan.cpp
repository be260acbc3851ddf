#include "baud_scan.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "line_analysis.h"
#include "marked_bytes.h"
#include "port_error.h"

namespace ptztools {
namespace {

constexpr int kScanBauds[] = {2400, 4800, 9600, 19200, 38400};
constexpr char kScanParities[] = {'N', 'E', 'O'};
// A clean setting may still catch a telegram cut at the start of listening.
constexpr std::uint64_t kCleanShare = 10; // malformed bytes at most 1/10 of all

class Feed final : public MarkedSink {
public:
    explicit Feed(LineAnalysis &a) : analysis_(a) {}
    void clean(std::string_view bytes) override { analysis_.arrived(bytes, 0); }
    void marked(char byte) override { analysis_.markedByte(byte, 0); }

private:
    LineAnalysis &analysis_;
};

ScanResult analyse(const LineSettings &line, std::string_view heard)
{
    AnalysisSettings settings;
    settings.line = line;
    settings.timed = false; // only the counts matter here
    LineAnalysis analysis(settings);
    Feed feed(analysis);
    MarkedByteParser parser;
    parser.feed(heard, feed);
    parser.flush(feed);
    analysis.finish(0);
    const LineFigures &f = analysis.figures();
    ScanResult r;
    r.line = line;
    r.bytes = f.bytes;
    r.telegrams = f.telegrams;
    r.malformedBytes = f.malformedBytes;
    r.framingErrors = f.framingErrors;
    return r;
}

} // namespace

bool ScanResult::clean() const
{
    return error.empty() && telegrams > 0 && framingErrors == 0 &&
           malformedBytes * kCleanShare <= bytes;
}

std::vector<LineSettings> scanSettings()
{
    std::vector<LineSettings> out;
    for (int baud : kScanBauds)
        for (char parity : kScanParities)
            out.push_back({baud, 8, parity, 1});
    return out;
}

std::vector<ScanResult> baudScan(ScanPort &port, std::chrono::milliseconds dwell,
                                 const std::function<void(const ScanResult &)> &progress,
                                 const std::function<void(const ScanStep &)> &starting,
                                 const LineSettings &own)
{
    std::vector<ScanResult> results;
    const std::vector<LineSettings> settings = scanSettings();
    for (const LineSettings &line : settings) {
        if (starting) {
            const std::size_t number = results.size() + 1;
            starting({number, settings.size(), line,
                      dwell * static_cast<int>(settings.size() - number + 1)});
        }
        ScanResult r;
        try {
            port.setLine(line);
            r = analyse(line, port.listen(dwell));
        } catch (const PortError &e) {
            r.line = line;
            r.error = e.what();
        }
        results.push_back(r);
        if (progress)
            progress(r);
    }
    if (const ScanVerdict v = scanVerdict(results, own); v.kind != ScanVerdict::Kind::None) {
        try {
            port.setLine(v.line);
        } catch (const PortError &) {
            // It took this setting a moment ago; a failure now shows on the next read.
        }
    }
    return results;
}

std::optional<ScanResult> bestSetting(const std::vector<ScanResult> &results)
{
    std::optional<ScanResult> best;
    for (const ScanResult &r : results)
        if (r.clean() && (!best || r.telegrams > best->telegrams))
            best = r;
    return best;
}

ScanVerdict scanVerdict(const std::vector<ScanResult> &results, const LineSettings &own)
{
    ScanVerdict v;
    for (const ScanResult &r : results)
        v.clean += r.clean() ? 1 : 0;
    if (v.clean > 1) {
        v.kind = ScanVerdict::Kind::Ignored;
        v.line = own;
    } else if (auto best = bestSetting(results)) {
        v.kind = ScanVerdict::Kind::One;
        v.line = best->line;
        v.telegrams = best->telegrams;
    }
    return v;
}

std::string scanStepLine(const ScanStep &step)
{
    const auto seconds = (step.left.count() + 999) / 1000;
    return "setting " + std::to_string(step.number) + " of " + std::to_string(step.count) + ": " +
           formatLineSettings(step.line) + ", about " + std::to_string(seconds) + " s left";
}

std::string scanLine(const ScanResult &r)
{
    char text[160];
    if (!r.error.empty())
        return "  " + formatLineSettings(r.line) + ": not settable: " + r.error;
    std::snprintf(text, sizeof text,
                  "  %s: %6llu bytes, %5llu telegrams, %6llu malformed bytes, %5llu framing/parity "
                  "errors%s",
                  formatLineSettings(r.line).c_str(), static_cast<unsigned long long>(r.bytes),
                  static_cast<unsigned long long>(r.telegrams),
                  static_cast<unsigned long long>(r.malformedBytes),
                  static_cast<unsigned long long>(r.framingErrors), r.clean() ? "  <- clean" : "");
    return text;
}

void writeScanText(std::ostream &out, const std::vector<ScanResult> &results,
                   const LineSettings &own)
{
    const ScanVerdict v = scanVerdict(results, own);
    if (v.kind == ScanVerdict::Kind::One)
        out << "the line's setting: " << formatLineSettings(v.line) << " (" << v.telegrams
            << " clean telegrams)\n";
    else if (v.kind == ScanVerdict::Kind::Ignored)
        out << v.clean << " settings read clean: the device ignores the line setting (a "
            << "pseudo-terminal, or a USB adapter that keeps its own rate), so the scan cannot "
               "tell the line's; use the driver's own setting, "
            << formatLineSettings(own) << "\n";
    else {
        std::uint64_t bytes = 0;
        for (const ScanResult &r : results)
            bytes += r.bytes;
        out << (bytes == 0 ? "no setting heard any byte: nothing sends on this line, or the "
                             "adapter is not connected to it\n"
                           : "no setting gave clean telegrams: the A and B wires may be swapped, "
                             "or the line carries another protocol\n");
    }
    out.flush();
}

nlohmann::json scanJson(const std::vector<ScanResult> &results, const LineSettings &own)
{
    nlohmann::json list = nlohmann::json::array();
    for (const ScanResult &r : results)
        list.push_back(
            {{"line", formatLineSettings(r.line)},
             {"error", r.error.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.error)},
             {"bytes", r.bytes},
             {"telegrams", r.telegrams},
             {"malformed_bytes", r.malformedBytes},
             {"framing_errors", r.framingErrors},
             {"clean", r.clean()}});
    const ScanVerdict v = scanVerdict(results, own);
    // "best": the line's setting, or the driver's own when the device
    // ignores the setting.
    return {
        {"baud_scan",
         {{"settings", list},
          {"best", v.kind == ScanVerdict::Kind::None ? nlohmann::json(nullptr)
                                                     : nlohmann::json(formatLineSettings(v.line))},
          {"device_ignores_setting", v.kind == ScanVerdict::Kind::Ignored},
          {"clean_settings", v.clean}}}};
}

} // namespace ptztools
