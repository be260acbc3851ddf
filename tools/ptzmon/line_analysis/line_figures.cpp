/*
 * Accumulates the counters for the whole line, as bytes arrive and as junk runs are reported.
 */
#include "line_figures.h"

#include <algorithm>

namespace ptztools {

void LineFigures::arrived(std::uint64_t count, Micros now)
{
    if (arrivals != 0)
        longestGap = std::max(longestGap, now - lastArrival);
    ++arrivals;
    lastArrival = now;
    bytes += count;
    // Seconds are fixed slots, not a sliding window: bytes at 1.9 s and at 2.1 s count in
    // different ones.
    const std::int64_t s = now / kMicrosPerSecond;
    if (s != second) {
        second = s;
        secondBytes = 0;
    }
    secondBytes += count;
    busiestSecondBytes = std::max(busiestSecondBytes, secondBytes);
}

void LineFigures::junk(const JunkFacts &j)
{
    malformedBytes += j.length;
    ++malformedRuns;
    if (j.cause == JunkCause::BetweenTelegrams)
        noiseBytes += j.length;
    else if (j.framePrefix >= 3)
        ++brokenFrames;
}

} // namespace ptztools
