// The camera's 16 pan and tilt speed steps and the mapping of host speeds
// onto them. Speeds inside the driver are hundredfold host speeds.
#pragma once

#include <array>
#include <cstdint>

namespace pwc {

using SpeedSteps = std::array<int32_t, 16>;

inline constexpr SpeedSteps panSpeedSteps = {10,   21,   47,   100,  319,  706,  1201,  1827,
                                             2654, 3555, 4497, 5752, 7163, 8602, 10310, 12024};
inline constexpr SpeedSteps tiltSpeedSteps = panSpeedSteps;

// Index of the entry of an ascending table nearest to v (v >= 0); exactly
// halfway between two entries the higher index wins. Found by bisection,
// deciding at each probe against the probe's neighbours.
constexpr int32_t nearestStep(const int32_t *table, int32_t length, int32_t v)
{
    // Differences in 64 bits so that no v can overflow them.
    const auto closerToLower = [](int64_t lower, int64_t value, int64_t upper) {
        return value - lower < upper - value;
    };
    int32_t lo = 1;
    int32_t hi = length;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (v < table[mid]) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
        if (v == table[mid]) {
            return mid;
        }
        if (table[mid - 1] <= v && v <= table[mid]) {
            return closerToLower(table[mid - 1], v, table[mid]) ? mid - 1 : mid;
        }
        if (mid + 1 <= length - 1 && table[mid] <= v && v <= table[mid + 1]) {
            return closerToLower(table[mid], v, table[mid + 1]) ? mid : mid + 1;
        }
        if (mid == 1) {
            return 0;
        }
        if (mid == length - 1) {
            return length - 1;
        }
    }
    // Not reached for tables of two or more entries: every probe above ends
    // the search before lo passes hi.
    return v < table[0] ? 0 : length - 1;
}

struct SteppedSpeed {
    int32_t index;   // 0 to 15
    int32_t stepped; // the step's entry times 100, with the speed's sign
};

// Steps a hundredfold speed (a host speed times 100, or a stored stepped
// value, which steps to itself).
constexpr SteppedSpeed stepSpeed(const SpeedSteps &table, int32_t hundredfold)
{
    const int32_t quotient = hundredfold / 100; // truncates towards zero
    const int32_t v = quotient < 0 ? -quotient : quotient;
    const int32_t index = nearestStep(table.data(), static_cast<int32_t>(table.size()), v);
    const int32_t entry = table[static_cast<std::size_t>(index)] * 100;
    if (hundredfold > 0) {
        return {index, entry};
    }
    if (hundredfold < 0) {
        return {index, -entry};
    }
    return {index, 0};
}

// The telegram digit of a step: 0-9, then A-F.
constexpr char speedDigit(int32_t index)
{
    return static_cast<char>(index < 10 ? '0' + index : 'A' + (index - 10));
}

// The largest host speed whose hundredfold value fits in 32 bits.
inline constexpr int32_t maxHostSpeed = 21474836;

// Host speed times 100. Speeds beyond +-21474836 move as +-21474836 does,
// at the top step, instead of overflowing.
constexpr int32_t hundredfold(int32_t hostSpeed)
{
    if (hostSpeed > maxHostSpeed) {
        hostSpeed = maxHostSpeed;
    } else if (hostSpeed < -maxHostSpeed) {
        hostSpeed = -maxHostSpeed;
    }
    return hostSpeed * 100;
}

} // namespace pwc
