#include "xs_float.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ptzonvif {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<double> parseXsFloat(std::string_view text)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (text == "INF" || text == "+INF")
        return kInfinity;
    if (text == "-INF")
        return -kInfinity;
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t mantissa = at;
    std::size_t digits = 0;
    // Digits before the point that are not leading zeros: how far the
    // mantissa reaches above 1, for a value out of range.
    long long magnitude = 0;
    bool significant = false;
    for (; at < text.size() && isDigit(text[at]); ++at, ++digits) {
        significant = significant || text[at] != '0';
        if (significant)
            ++magnitude;
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at, ++digits) {
            if (!significant && text[at] == '0')
                --magnitude;
            else
                significant = true;
        }
    }
    if (digits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool down = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const std::size_t start = at;
        for (; at < text.size() && isDigit(text[at]); ++at)
            exponent = std::min(exponent * 10 + (text[at] - '0'), 1'000'000'000LL);
        if (at == start)
            return std::nullopt;
        if (down)
            exponent = -exponent;
    }
    if (at != text.size())
        return std::nullopt;
    double value = 0;
    const char *first = text.data() + mantissa, *last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range)
        value = magnitude + exponent > 0 ? kInfinity : 0.0;
    else if (error != std::errc{} || end != last)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace ptzonvif
