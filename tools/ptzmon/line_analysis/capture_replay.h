// A capture played back through the analysis with its own times, so that
// the summary is the live run's.
#pragma once

#include <functional>
#include <string_view>

#include "capture_reader.h"
#include "line_analysis.h"

namespace ptztools {

struct ReplayHooks {
    // Before each record, with its time: waits until it is due (at the speed
    // asked for); false stops the replay there (Ctrl-C).
    std::function<bool(Micros when)> waitUntil;
    // The bytes of each record, an errored byte as its value, for the
    // telegram report.
    std::function<void(std::string_view bytes, Micros when)> bytes;
};

// Plays every record into `analysis` and finishes it at the capture's end
// (or where the replay was stopped). Gives that time. Throws CaptureError
// for a damaged record.
Micros replayCapture(CaptureReader &capture, LineAnalysis &analysis, const ReplayHooks &hooks);

} // namespace ptztools
