#include "xs_duration.h"

#include <algorithm>
#include <cstdint>

namespace ptzonvif {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One "number unit" of the grammar.
struct Part {
    std::string_view whole;    // the digits before any point
    std::string_view fraction; // the digits after it
    bool point = false;
    char unit = 0;
};

// Reads a part at `at`; nullopt when the text there is no number and unit.
std::optional<Part> readPart(std::string_view text, std::size_t &at)
{
    constexpr std::size_t kLongestNumber = 12; // more than any timeout needs
    Part part;
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    part.whole = text.substr(start, at - start);
    if (at < text.size() && text[at] == '.') {
        part.point = true;
        const std::size_t fractionStart = ++at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        part.fraction = text.substr(fractionStart, at - fractionStart);
    }
    if ((part.whole.empty() && part.fraction.empty()) || at - start > kLongestNumber ||
        at >= text.size())
        return std::nullopt;
    part.unit = text[at++];
    return part;
}

} // namespace

std::optional<std::chrono::milliseconds> parseDuration(std::string_view text)
{
    constexpr std::int64_t kLongest = 86400LL * 1000; // a day: longer helps nobody
    // Units in the only order the grammar allows, with their length.
    struct Unit {
        char letter;
        bool timePart;
        std::int64_t ms;
    };
    constexpr Unit kUnits[] = {
        {'D', false, 86400000}, {'H', true, 3600000}, {'M', true, 60000}, {'S', true, 1000}};
    if (!text.starts_with('P'))
        return std::nullopt;
    std::size_t at = 1;
    std::size_t next = 0; // the first unit still allowed
    bool inTime = false, any = false, anyInTime = false;
    std::int64_t total = 0;
    while (at < text.size()) {
        if (text[at] == 'T') {
            if (inTime)
                return std::nullopt;
            inTime = true;
            ++at;
            continue;
        }
        const auto part = readPart(text, at);
        if (!part)
            return std::nullopt;
        std::size_t u = next;
        while (u < std::size(kUnits) &&
               (kUnits[u].letter != part->unit || kUnits[u].timePart != inTime))
            ++u;
        if (u == std::size(kUnits) || (part->point && part->unit != 'S'))
            return std::nullopt; // Y, M before T, a unit twice or out of order, a fraction
        next = u + 1;
        std::int64_t whole = 0;
        for (const char c : part->whole)
            whole = whole * 10 + (c - '0'); // at most 12 digits: no overflow
        std::int64_t ms = std::min(whole, kLongest) * kUnits[u].ms;
        // Milliseconds of the fraction, rounded half up.
        std::int64_t scale = 100, fraction = 0;
        for (const char c : part->fraction) {
            if (scale > 0)
                fraction += (c - '0') * scale;
            else if (scale == 0 && c >= '5')
                ++fraction;
            if (scale >= 0)
                scale = scale == 0 ? -1 : scale / 10;
        }
        ms += fraction;
        total = std::min(total + std::min(ms, kLongest), kLongest);
        any = true;
        anyInTime = anyInTime || inTime;
    }
    if (!any || (inTime && !anyInTime))
        return std::nullopt;
    return std::chrono::milliseconds(total);
}

} // namespace ptzonvif
