#include "xs_duration.h"

#include <cctype>
#include <charconv>

namespace ptzonvif {

std::optional<std::chrono::milliseconds> parseDuration(std::string_view text)
{
    // Milliseconds beyond a day help nobody and would only risk overflow.
    constexpr double kLongest = 86400.0 * 1000.0;
    if (text.empty() || text.front() == '-' || !text.starts_with("P"))
        return std::nullopt;
    std::size_t at = 1;
    bool inTime = false, any = false;
    double total = 0;
    char lastUnit = 0;
    while (at < text.size()) {
        if (text[at] == 'T') {
            if (inTime)
                return std::nullopt;
            inTime = true;
            ++at;
            continue;
        }
        const std::size_t start = at;
        bool dot = false;
        while (at < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.')) {
            if (text[at] == '.') {
                if (dot)
                    return std::nullopt;
                dot = true;
            }
            ++at;
        }
        if (at == start || at == text.size() || at - start > 12)
            return std::nullopt;
        double number = 0;
        const char *first = text.data() + start, *last = text.data() + at;
        if (auto [end, error] = std::from_chars(first, last, number);
            error != std::errc{} || end != last)
            return std::nullopt;
        const char unit = text[at++];
        double ms = 0;
        if (!inTime && unit == 'D' && !dot)
            ms = number * 86400e3;
        else if (inTime && unit == 'H' && lastUnit != 'M' && lastUnit != 'S' && !dot)
            ms = number * 3600e3;
        else if (inTime && unit == 'M' && lastUnit != 'S' && !dot)
            ms = number * 60e3;
        else if (inTime && unit == 'S')
            ms = number * 1e3;
        else
            return std::nullopt;
        lastUnit = unit;
        any = true;
        total += ms;
        if (total > kLongest)
            total = kLongest;
    }
    if (!any)
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<long long>(total + 0.5));
}

} // namespace ptzonvif
