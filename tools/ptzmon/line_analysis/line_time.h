// Time on the line: microseconds since listening began, taken from the
// bytes' arrival (or, on replay, from the capture), never from the clock
// while analysing, so that a replay gives what the live run gave.
#pragma once

#include <cstdint>

namespace ptztools {

using Micros = std::int64_t;

inline constexpr Micros kMicrosPerMs = 1000;
inline constexpr Micros kMicrosPerSecond = 1000000;

} // namespace ptztools
