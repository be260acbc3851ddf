// The summary as a technician reads it: the table of cameras, the line
// figures, the hints.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "line_summary.h"

namespace ptztools {
namespace {

// The pattern must take exactly one double. snprintf cuts the text at 47 characters.
std::string format(const char *pattern, double value)
{
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A missing figure prints as a dash, so that it is not taken for a measured zero.
std::string orDash(const std::optional<double> &v, const char *pattern)
{
    return v ? format(pattern, *v) : "-";
}

// Right-aligns the text: "7" at width 3 gets two spaces in front. The width is a minimum, so
// longer text is kept and pushes the later columns to the right, up to the 127 characters the
// buffer holds.
std::string cell(const std::string &text, int width)
{
    char out[128];
    std::snprintf(out, sizeof out, "%*s", width, text.c_str());
    return out;
}

std::string cell(std::uint64_t n, int width) { return cell(std::to_string(n), width); }

} // namespace

// Writes the text form in one pass and leaves out lines whose values are absent. LiveTable puts a
// line of its own after this text and counts rows by newlines, so the last line has to end in a
// newline too.
void writeSummaryText(std::ostream &out, const Summary &s)
{
    const LineSummary &l = s.line;
    out << "summary: " << (l.seconds ? format("%.1f s", *l.seconds) : "no arrival times") << " at "
        << l.settings << '\n';
    if (s.cameras.empty()) {
        out << "  no telegrams\n";
    } else {
        // The cell widths below follow this heading, leading spaces included: " telegrams" is 10
        // characters, " pan/tilt" 9, the renewal column 24. Changing a heading means changing its
        // width as well.
        out << "  cam telegrams pan/tilt  zoom focus z/f-stop  menu  renewal ms min/med/max "
               "runaways  last seen  last motion\n";
        for (const CameraSummary &c : s.cameras) {
            std::string renewal = "-";
            // Whole milliseconds here, where the JSON keeps the tenths: 39.8, 41.0 and 43.2 print
            // as 40/41/43.
            if (c.renewal)
                renewal = format("%.0f", c.renewal->minMs) + "/" +
                          format("%.0f", c.renewal->medianMs) + "/" +
                          format("%.0f", c.renewal->maxMs);
            std::string motion = c.lastMotion.empty() ? "-" : c.lastMotion;
            if (c.moving)
                motion += " (still moving)";
            // kinds is indexed by TelegramKind, so the order of the columns is set here and does
            // not depend on the enumeration.
            out << "  " << cell(c.field, 3) << cell(c.telegrams, 10)
                << cell(c.kinds[static_cast<std::size_t>(TelegramKind::PanTilt)], 9)
                << cell(c.kinds[static_cast<std::size_t>(TelegramKind::Zoom)], 6)
                << cell(c.kinds[static_cast<std::size_t>(TelegramKind::Focus)], 6)
                << cell(c.kinds[static_cast<std::size_t>(TelegramKind::ZoomFocusStop)], 9)
                << cell(c.kinds[static_cast<std::size_t>(TelegramKind::MenuKey)], 6)
                << cell(renewal, 24) << cell(c.runaways, 9)
                << cell(orDash(c.lastSeenSeconds, "%.1f s"), 11) << "  " << motion << '\n';
        }
    }
    out << "  line: " << l.bytes << (l.bytes == 1 ? " byte" : " bytes");
    // summarize sets seconds, both rates and both occupancies in one branch, so this one test
    // covers the four values read below. Code that fills a LineSummary itself must set them
    // together. Occupancy is a fraction: 0.0523 prints as 5.2 %.
    if (l.seconds)
        out << " (" << format("%.1f", *l.bytesPerSecond) << " bytes/s), occupancy "
            << format("%.1f %%", *l.occupancy * 100.0) << " (busiest second "
            << format("%.1f %%", *l.busiestSecondOccupancy * 100.0) << "), "
            << format("%.2f", *l.telegramsPerSecond) << " telegrams/s";
    out << ", " << l.telegrams << (l.telegrams == 1 ? " telegram" : " telegrams") << '\n';
    // The units differ: noise is the part of the malformed bytes that lay between telegrams, while
    // broken telegrams counts some of the runs. The figures in brackets therefore do not add up to
    // either total.
    out << "  malformed: " << l.malformedBytes << (l.malformedBytes == 1 ? " byte" : " bytes")
        << " in " << l.malformedRuns << (l.malformedRuns == 1 ? " run" : " runs") << " (noise "
        << l.noiseBytes << ", broken telegrams " << l.brokenFrames << "), framing/parity errors "
        << l.framingErrors << ", longest gap " << orDash(l.longestGapMs, "%.0f ms") << '\n';
    // Both are filled in for a timed analysis even when its end is 0, so they are tested apart
    // from seconds.
    if (l.mostMoving && l.camerasLineCarries)
        out << "  moving at once: at most " << *l.mostMoving
            << (*l.mostMoving == 1 ? " camera" : " cameras") << "; the line refreshes "
            << *l.camerasLineCarries << " in a timer interval\n";
    if (s.captureFailure)
        out << "  capture failed, it ends where it failed: " << *s.captureFailure << '\n';
    if (s.hints.empty()) {
        out << "  hints: none\n";
    } else {
        out << "  hints:\n";
        for (const std::string &h : s.hints)
            out << "  - " << h << '\n';
    }
    out.flush();
}

// Each key is written even when nothing was measured: an absent value becomes null, so a reader
// need not test for missing keys. Numbers are not rounded for display, and occupancy stays a
// fraction, 0.0523 where the text says 5.2 %.
nlohmann::json summaryJson(const Summary &s)
{
    auto optional = [](const std::optional<double> &v) -> nlohmann::json {
        return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
    };
    // Kept apart from the lambda for doubles so that counts stay integers in the output, 3 and not
    // 3.0.
    auto count = [](const std::optional<std::uint64_t> &v) -> nlohmann::json {
        return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
    };
    nlohmann::json cameras = nlohmann::json::array();
    for (const CameraSummary &c : s.cameras) {
        nlohmann::json kinds = nlohmann::json::object();
        // Goes through the whole array, so a kind that did not arrive is written as 0.
        for (std::size_t k = 0; k < kKinds; ++k)
            kinds[std::string(kindName(static_cast<TelegramKind>(k)))] = c.kinds[k];
        nlohmann::json renewal = nullptr;
        if (c.renewal)
            renewal = {{"min", c.renewal->minMs},
                       {"median", c.renewal->medianMs},
                       {"max", c.renewal->maxMs}};
        cameras.push_back({{"address", c.address},
                           {"telegrams", c.telegrams},
                           {"kinds", kinds},
                           {"last_motion", c.lastMotion.empty() ? nlohmann::json(nullptr)
                                                                : nlohmann::json(c.lastMotion)},
                           {"moving", c.moving},
                           {"renewal_ms", renewal},
                           {"renewals", c.renewals},
                           {"runaways", c.runaways},
                           {"last_seen_s", optional(c.lastSeenSeconds)}});
    }
    const LineSummary &l = s.line;
    nlohmann::json line{{"settings", l.settings},
                        {"bytes", l.bytes},
                        {"telegrams", l.telegrams},
                        {"malformed_bytes", l.malformedBytes},
                        {"malformed_runs", l.malformedRuns},
                        {"noise_bytes", l.noiseBytes},
                        {"broken_telegrams", l.brokenFrames},
                        {"occupancy", optional(l.occupancy)},
                        {"busiest_second_occupancy", optional(l.busiestSecondOccupancy)},
                        {"framing_errors", l.framingErrors},
                        {"seconds", optional(l.seconds)},
                        {"bytes_per_s", optional(l.bytesPerSecond)},
                        {"telegrams_per_s", optional(l.telegramsPerSecond)},
                        {"longest_gap_ms", optional(l.longestGapMs)},
                        {"most_moving", count(l.mostMoving)},
                        {"cameras_line_carries", count(l.camerasLineCarries)}};
    // nlohmann::json makes an object of a braced list when each element is a pair that starts with
    // a string. The outermost list holds a single such pair, so its extra braces are needed.
    return {{"summary",
             {{"cameras", cameras},
              {"line", line},
              {"hints", s.hints},
              {"capture_failure",
               s.captureFailure ? nlohmann::json(*s.captureFailure) : nlohmann::json(nullptr)}}}};
}

} // namespace ptztools
