/*
 * Feeds a capture's records to the analysis in order, each at its recorded time, and finishes it
 * at the time of the last record played.
 */
#include "capture_replay.h"

namespace ptztools {

Micros replayCapture(CaptureReader &capture, LineAnalysis &analysis, const ReplayHooks &hooks)
{
    Micros last = 0;
    for (CaptureRecord r; capture.next(r);) {
        // Asked before `last` moves on, so a stopped replay ends at the record before, or at 0 if
        // none was played.
        if (hooks.waitUntil && !hooks.waitUntil(r.micros))
            break;
        last = r.micros;
        switch (r.kind) {
        case CaptureRecord::Kind::Data:
            analysis.arrived(r.bytes, r.micros);
            break;
        case CaptureRecord::Kind::Marked:
            analysis.markedByte(r.bytes[0], r.micros);
            break;
        // Has no bytes to analyse, but its time is already in `last`, so silence before the end
        // counts.
        case CaptureRecord::Kind::End:
            break;
        }
        if (hooks.bytes && !r.bytes.empty())
            hooks.bytes(r.bytes, r.micros);
    }
    analysis.finish(last);
    return last;
}

} // namespace ptztools
