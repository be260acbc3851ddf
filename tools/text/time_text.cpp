#include "time_text.h"

#include <charconv>
#include <cmath>

namespace ptztools {

std::string secondsText(std::chrono::duration<double> time, int width)
{
    // As "%*.3fs" writes it, without printf's cost: this is said for every
    // telegram.
    const double seconds = time.count();
    const long long ms = std::llround(std::fabs(seconds) * 1000.0);
    char digits[32];
    char *p = std::to_chars(digits, digits + sizeof digits, ms / 1000).ptr;
    const auto frac = static_cast<int>(ms % 1000);
    *p++ = '.';
    *p++ = static_cast<char>('0' + frac / 100);
    *p++ = static_cast<char>('0' + frac / 10 % 10);
    *p++ = static_cast<char>('0' + frac % 10);
    const std::size_t length = static_cast<std::size_t>(p - digits) + (seconds < 0 ? 1 : 0);
    std::string out;
    if (static_cast<std::size_t>(width) > length)
        out.assign(static_cast<std::size_t>(width) - length, ' ');
    if (seconds < 0)
        out += '-';
    out.append(digits, p);
    out += 's';
    return out;
}

} // namespace ptztools
