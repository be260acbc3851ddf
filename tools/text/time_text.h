// Times since the start of a session, as the reports show them.
#pragma once

#include <chrono>
#include <string>

namespace ptztools {

// "  3.250s": seconds with three decimals, right-aligned in `width`
// characters before the "s".
std::string secondsText(std::chrono::duration<double> time, int width = 7);

} // namespace ptztools
