// What the analysis found, in the figures a technician reads: the table of
// cameras, the line figures and the hints. Rendered as text or as JSON.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "camera_table.h"
#include "line_analysis.h"
#include "telegram_time.h" // camerasLineCarries, bitsPerByte

namespace ptztools {

struct RenewalFigures {
    double minMs = 0, medianMs = 0, maxMs = 0;
};

struct CameraSummary {
    int address = 0;
    std::string field;
    std::uint64_t telegrams = 0;
    std::array<std::uint64_t, kKinds> kinds{};
    std::string lastMotion; // its meaning, "pan right step 6, tilt stop"; empty if none
    bool moving = false;    // still moving when listening ended
    std::optional<RenewalFigures> renewal;
    std::size_t renewals = 0;
    std::uint64_t runaways = 0;
    std::optional<double> lastSeenSeconds;
};

struct LineSummary {
    std::string settings; // "9600,8N1"
    std::uint64_t bytes = 0, telegrams = 0, malformedBytes = 0, malformedRuns = 0, noiseBytes = 0,
                  brokenFrames = 0, framingErrors = 0;
    // Time figures; none without arrival times.
    std::optional<double> seconds, bytesPerSecond, telegramsPerSecond, occupancy,
        busiestSecondOccupancy, longestGapMs;
    // The times are a capture's (see LineFigures::recordedTimes).
    bool recordedTimes = false;
    // The most cameras moving at once, and how many moving cameras the line
    // can refresh within the host's timer interval; none without times.
    std::optional<std::uint64_t> mostMoving, camerasLineCarries;
};

struct Summary {
    std::vector<CameraSummary> cameras;
    LineSummary line;
    std::vector<std::string> hints;
    // Why the capture (--capture) stopped before the end, if it did.
    std::optional<std::string> captureFailure;
};

// The time one byte takes on the line, in seconds: start bit, data bits,
// parity bit, stop bits (1.04 ms at 9600 8N1).
double byteSeconds(const LineSettings &line);

// At the end of listening.
Summary summarize(const LineAnalysis &analysis);
// While listening, as of `now` (the live table).
Summary summarize(const LineAnalysis &analysis, Micros now);

// Likely causes, each from a measured pattern (the summary's hints).
std::vector<std::string> diagnose(const Summary &summary, const AnalysisSettings &settings);

void writeSummaryText(std::ostream &out, const Summary &summary);
// {"summary": {"cameras": [...], "line": {...}, "hints": [...]}}
nlohmann::json summaryJson(const Summary &summary);

} // namespace ptztools
