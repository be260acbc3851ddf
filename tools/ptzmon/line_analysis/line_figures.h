// The line as a whole: how many bytes and telegrams, how busy, how much of
// it is no telegram, and the longest silence.
#pragma once

#include <cstdint>

#include "line_time.h"
#include "scan_events.h"

namespace ptztools {

struct LineFigures {
    std::uint64_t bytes = 0;
    std::uint64_t telegrams = 0;
    std::uint64_t malformedBytes = 0;
    std::uint64_t malformedRuns = 0;
    std::uint64_t noiseBytes = 0;   // between telegrams
    std::uint64_t brokenFrames = 0; // telegrams begun (STX 'A' 'D') and broken off
    std::uint64_t framingErrors = 0;
    std::uint64_t arrivals = 0;
    Micros lastArrival = 0;
    Micros longestGap = 0; // between two arrivals
    Micros end = 0;        // when listening ended
    // The times are a capture's (when a host wrote the bytes, or a monitor
    // heard them), not when this analysis read them.
    bool recordedTimes = false;
    // The busiest whole second, in bytes.
    std::int64_t second = -1;
    std::uint64_t secondBytes = 0;
    std::uint64_t busiestSecondBytes = 0;

    void arrived(std::uint64_t count, Micros now);
    void junk(const JunkFacts &junk);
};

} // namespace ptztools
