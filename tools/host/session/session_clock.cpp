/*
 * Reads and sleeps on steady_clock, which changes to the wall time do not move.
 */
#include "session_clock.h"

#include <thread>

namespace ptztools {

SessionClock::TimePoint MonotonicClock::now() { return std::chrono::steady_clock::now(); }

void MonotonicClock::sleepUntil(TimePoint when) { std::this_thread::sleep_until(when); }

} // namespace ptztools
