#include "time_text.h"

#include <cstdio>

namespace ptztools {

std::string secondsText(std::chrono::duration<double> time, int width)
{
    char text[48];
    std::snprintf(text, sizeof text, "%*.3fs", width, time.count());
    return text;
}

} // namespace ptztools
