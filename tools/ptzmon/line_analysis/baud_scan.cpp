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
                                 const std::function<void(const ScanResult &)> &progress)
{
    std::vector<ScanResult> results;
    for (const LineSettings &line : scanSettings()) {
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
    if (auto best = bestSetting(results)) {
        try {
            port.setLine(best->line);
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

void writeScanText(std::ostream &out, const std::vector<ScanResult> &results)
{
    if (auto best = bestSetting(results))
        out << "best setting: " << formatLineSettings(best->line) << " (" << best->telegrams
            << " clean telegrams)\n";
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

nlohmann::json scanJson(const std::vector<ScanResult> &results)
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
    auto best = bestSetting(results);
    return {{"baud_scan",
             {{"settings", list},
              {"best",
               best ? nlohmann::json(formatLineSettings(best->line)) : nlohmann::json(nullptr)}}}};
}

} // namespace ptztools
