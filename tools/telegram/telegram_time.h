// How long the camera's telegrams take on a line, and so how many moving
// cameras one line can keep refreshed: the one place for that fact, which
// the host's line scheduler and ptzmon's analysis both use.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "line_settings.h"

namespace ptztools {

// Start bit, data bits, parity bit, stop bits: 10 at 8N1.
int bitsPerByte(const LineSettings &line);

// The time `bytes` take on the line.
std::chrono::nanoseconds lineTime(const LineSettings &line, std::size_t bytes);

// The time of the longest telegram a moving camera gets, the pan/tilt one
// (27 ms at 9600 8N1).
std::chrono::nanoseconds telegramTime(const LineSettings &line);

// How many moving cameras the line can refresh within one timer interval,
// one pan/tilt telegram each: the cameras n for which n telegram times fit
// in the interval (55 at 9600 8N1 and 1500 ms).
std::uint64_t camerasLineCarries(const LineSettings &line, std::chrono::milliseconds interval);

} // namespace ptztools
