/*
 * Turns the running counters of a LineAnalysis into a Summary: a CameraSummary for each camera
 * row, then the line figures, then the hints. The hints come last because diagnose reads the
 * summary filled in so far. Figures that need arrival times stay empty when the settings are
 * untimed.
 */
#include "line_summary.h"

#include <algorithm>
#include <cmath>

#include "protocol/camera_protocol.h"
#include "telegram_decoder.h"

namespace ptztools {
namespace {

// Rounds to a tenth of a millisecond: 1234 us becomes 12.34, then 12, and so 1.2 ms.
double milliseconds(Micros us) { return std::round(static_cast<double>(us) / 100.0) / 10.0; }

std::optional<RenewalFigures> renewalFigures(const RenewalTally &t)
{
    if (t.empty())
        return std::nullopt;
    // The median is the lower middle one, the ((count - 1) / 2)th.
    std::uint64_t before = (t.count - 1) / 2;
    Micros median = 0;
    // Walks the tally in key order, taking each count off the rank until the rank falls inside
    // one. With 2 renewals at 400 tenths and 3 at 410 the rank is 2; the first entry leaves 0, so
    // the median is 41.0 ms.
    for (const auto &[tenths, n] : t.tenths) {
        if (before < n) {
            median = tenths;
            break;
        }
        before -= n;
    }
    const auto tenth = [](Micros tenths) { return static_cast<double>(tenths) / 10.0; };
    return RenewalFigures{tenth(t.tenths.begin()->first), tenth(median),
                          tenth(t.tenths.rbegin()->first)};
}

} // namespace

double byteSeconds(const LineSettings &line)
{
    return static_cast<double>(bitsPerByte(line)) / line.baud;
}

Summary summarize(const LineAnalysis &analysis)
{
    return summarize(analysis, analysis.figures().end);
}

Summary summarize(const LineAnalysis &analysis, Micros end)
{
    const AnalysisSettings &settings = analysis.settings();
    Summary s;
    for (const CameraRow *r : analysis.cameras().rows()) {
        CameraSummary c;
        c.address = r->address;
        c.field = r->field;
        c.telegrams = r->telegrams;
        c.kinds = r->kinds;
        if (!r->lastMotion.empty()) {
            const DecodedItem item = decodeOne(r->lastMotion);
            // The motion stays empty when the stored bytes do not decode to a Telegram.
            if (const auto *t = std::get_if<Telegram>(&item))
                c.lastMotion = t->meaning;
        }
        c.moving = r->moving();
        c.renewal = renewalFigures(r->renewals);
        c.renewals = r->renewals.count;
        c.runaways = r->runaways;
        if (settings.timed)
            c.lastSeenSeconds = static_cast<double>(r->lastSeen) / kMicrosPerSecond;
        s.cameras.push_back(std::move(c));
    }
    const LineFigures &f = analysis.figures();
    LineSummary &l = s.line;
    l.settings = formatLineSettings(settings.line);
    l.bytes = f.bytes;
    l.telegrams = f.telegrams;
    l.malformedBytes = f.malformedBytes;
    l.malformedRuns = f.malformedRuns;
    l.noiseBytes = f.noiseBytes;
    l.brokenFrames = f.brokenFrames;
    l.framingErrors = f.framingErrors;
    // An end of 0 would make the rates divide by zero.
    if (settings.timed && end > 0) {
        const double seconds = static_cast<double>(end) / kMicrosPerSecond;
        l.seconds = seconds;
        l.bytesPerSecond = static_cast<double>(f.bytes) / seconds;
        l.telegramsPerSecond = static_cast<double>(f.telegrams) / seconds;
        // The share of the time the line was busy: 480 bytes at 9600 8N1 in 1 s give 480 * 10 /
        // 9600 = 0.5.
        l.occupancy = static_cast<double>(f.bytes) * byteSeconds(settings.line) / seconds;
        l.busiestSecondOccupancy =
            static_cast<double>(f.busiestSecondBytes) * byteSeconds(settings.line);
        // A single arrival has no gap to measure.
        if (f.arrivals >= 2)
            l.longestGapMs = milliseconds(f.longestGap);
    }
    l.recordedTimes = f.recordedTimes;
    if (settings.timed) {
        l.mostMoving = analysis.cameras().mostMoving();
        l.camerasLineCarries = camerasLineCarries(settings.line, settings.timerInterval);
    }
    s.hints = diagnose(s, settings);
    return s;
}

} // namespace ptztools
