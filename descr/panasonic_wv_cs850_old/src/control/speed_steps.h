// The camera's 16 pan and tilt speed steps and the mapping of host speeds
// onto them. Speeds inside the driver are hundredfold host speeds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/camera_protocol.h"

namespace pwc {

// Index of the entry of an ascending table nearest to v (v >= 0); exactly
// halfway between two entries the higher index wins. Found by bisection,
// deciding at each probe against the probe's neighbours. This is the rule;
// the driver looks the index up among the boundaries worked out from it
// (SpeedSteps below).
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

inline constexpr std::size_t stepCount = 16;

// The lookup's bins: magnitudes v with the same v >> binShift. No bin holds
// more than one boundary (checked below).
inline constexpr unsigned binShift = 5;

// One axis's speed steps: the 16 ascending entries in host units, and what
// is worked out from them at compile time for the lookup.
struct SpeedSteps {
    std::array<int32_t, stepCount> entries;
    // boundaries[k], k = 1 to 15: the least v whose nearest step is k.
    // boundaries[0] is 0, below every v; boundaries[16] is above every
    // magnitude, so that the lookup may read it.
    std::array<uint32_t, stepCount + 1> boundaries;
    // For each bin up to the one of the last entry: the step of its least v.
    std::array<uint8_t, (protocol::speedSteps.back() >> binShift) + 1> firstStepOfBin;
    // Each entry times 100: the stepped value of a positive speed.
    std::array<int32_t, stepCount> hundredfoldEntries;
};

// The boundaries and bins of an ascending table, from nearestStep: for each
// step k, the least v between entries k-1 and k that nearestStep gives k
// for.
constexpr SpeedSteps makeSpeedSteps(const std::array<int32_t, stepCount> &entries)
{
    constexpr auto length = static_cast<int32_t>(stepCount);
    SpeedSteps steps{entries, {}, {}, {}};
    for (std::size_t k = 0; k < stepCount; ++k) {
        steps.hundredfoldEntries[k] = entries[k] * 100;
    }
    for (std::size_t k = 1; k < stepCount; ++k) {
        int32_t below = entries[k - 1]; // nearestStep gives k-1 here
        int32_t at = entries[k];        // and k here
        while (at - below > 1) {
            const int32_t mid = below + (at - below) / 2;
            if (nearestStep(entries.data(), length, mid) >= static_cast<int32_t>(k)) {
                at = mid;
            } else {
                below = mid;
            }
        }
        steps.boundaries[k] = static_cast<uint32_t>(at);
    }
    steps.boundaries[stepCount] = UINT32_MAX;
    for (std::size_t bin = 0; bin < steps.firstStepOfBin.size(); ++bin) {
        steps.firstStepOfBin[bin] = static_cast<uint8_t>(
            nearestStep(entries.data(), length, static_cast<int32_t>(bin << binShift)));
    }
    return steps;
}

// True when the bins reach the last boundary and no two boundaries share a
// bin.
constexpr bool binsFit(const SpeedSteps &steps)
{
    if ((steps.boundaries[stepCount - 1] >> binShift) >= steps.firstStepOfBin.size()) {
        return false;
    }
    for (std::size_t k = 2; k < stepCount; ++k) {
        if ((steps.boundaries[k] >> binShift) == (steps.boundaries[k - 1] >> binShift)) {
            return false;
        }
    }
    return true;
}

// The step index of a magnitude v: past the last boundary it is the top
// step; below, the first step of v's bin, plus one if v reaches the next
// boundary. No branch; unsigned, so that the magnitude of -2147483648 is
// one too.
constexpr int32_t stepIndex(const SpeedSteps &steps, uint32_t v)
{
    const uint32_t last = steps.boundaries[stepCount - 1];
    const uint32_t clipped = v < last ? v : last;
    const std::size_t first = steps.firstStepOfBin[clipped >> binShift];
    return static_cast<int32_t>(first + (clipped >= steps.boundaries[first + 1] ? 1 : 0));
}

// |value| without a branch (a speed's sign changes from call to call).
constexpr uint32_t magnitude(int32_t value)
{
    const auto negative = static_cast<uint32_t>(value >> 31); // all ones or zero
    return (static_cast<uint32_t>(value) ^ negative) - negative;
}

// -1, 0 or +1.
constexpr int32_t signOf(int32_t value) { return (value >> 31) + (value > 0 ? 1 : 0); }

inline constexpr SpeedSteps panSpeedSteps = makeSpeedSteps(protocol::speedSteps);
inline constexpr SpeedSteps tiltSpeedSteps = makeSpeedSteps(protocol::speedSteps);

// The lookup answers as the bisection does for every v from 0 to well past
// the last entry (checked in slices, each within a compiler's evaluation
// limits), and at the top of the range.
constexpr bool lookupAgreesWithBisection(const SpeedSteps &steps, int32_t from, int32_t to)
{
    for (int32_t v = from; v <= to; ++v) {
        if (stepIndex(steps, magnitude(v)) !=
            nearestStep(steps.entries.data(), static_cast<int32_t>(stepCount), v)) {
            return false;
        }
    }
    return true;
}
static_assert(lookupAgreesWithBisection(panSpeedSteps, 0, 2047));
static_assert(lookupAgreesWithBisection(panSpeedSteps, 2048, 4095));
static_assert(lookupAgreesWithBisection(panSpeedSteps, 4096, 6143));
static_assert(lookupAgreesWithBisection(panSpeedSteps, 6144, 8191));
static_assert(lookupAgreesWithBisection(panSpeedSteps, 8192, 10239));
static_assert(lookupAgreesWithBisection(panSpeedSteps, 10240, 12287));
static_assert(lookupAgreesWithBisection(panSpeedSteps, 12288, 14335));
static_assert(lookupAgreesWithBisection(panSpeedSteps, INT32_MAX - 1, INT32_MAX - 1));
static_assert(stepIndex(panSpeedSteps, INT32_MAX) == 15 &&
              stepIndex(panSpeedSteps, 1U << 31) == 15);
static_assert(binsFit(panSpeedSteps) && binsFit(tiltSpeedSteps));
static_assert(panSpeedSteps.entries[0] > 0, "a non-zero speed keeps its sign when stepped");
static_assert(tiltSpeedSteps.entries == panSpeedSteps.entries &&
              tiltSpeedSteps.boundaries == panSpeedSteps.boundaries);

struct SteppedSpeed {
    int32_t index;   // 0 to 15
    int32_t stepped; // the step's entry times 100, with the speed's sign
};

// Steps a hundredfold speed (a host speed times 100, or a stored stepped
// value, which steps to itself).
constexpr SteppedSpeed stepSpeed(const SpeedSteps &table, int32_t hundredfold)
{
    const int32_t quotient = hundredfold / 100; // truncates towards zero
    const int32_t index = stepIndex(table, magnitude(quotient));
    const int32_t entry = table.hundredfoldEntries[static_cast<uint32_t>(index)];
    return {index, signOf(hundredfold) * entry};
}

// The telegram digit of a step: 0-9, then A-F.
constexpr char speedDigit(int32_t index)
{
    return protocol::speedDigits[static_cast<uint32_t>(index)];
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

// stepSpeed(table, hundredfold(hostSpeed)), without the multiplication and
// the division by 100 that cancel out: the magnitude of a host speed is the
// v that stepSpeed looks up, and a speed beyond +-21474836 is at the top
// step either way.
constexpr SteppedSpeed stepHostSpeed(const SpeedSteps &table, int32_t hostSpeed)
{
    const int32_t index = stepIndex(table, magnitude(hostSpeed));
    const int32_t entry = table.hundredfoldEntries[static_cast<uint32_t>(index)];
    return {index, signOf(hostSpeed) * entry};
}

constexpr bool hostSteppingAgrees(const SpeedSteps &table, int32_t from, int32_t to)
{
    for (int32_t speed = from;; ++speed) {
        const SteppedSpeed direct = stepHostSpeed(table, speed);
        const SteppedSpeed scaled = stepSpeed(table, hundredfold(speed));
        if (direct.index != scaled.index || direct.stepped != scaled.stepped) {
            return false;
        }
        if (speed == to) {
            return true;
        }
    }
}
static_assert(hostSteppingAgrees(panSpeedSteps, -14000, -7001));
static_assert(hostSteppingAgrees(panSpeedSteps, -7000, -1));
static_assert(hostSteppingAgrees(panSpeedSteps, 0, 7000));
static_assert(hostSteppingAgrees(panSpeedSteps, 7001, 14000));
static_assert(hostSteppingAgrees(panSpeedSteps, INT32_MIN, INT32_MIN + 2));
static_assert(hostSteppingAgrees(panSpeedSteps, -maxHostSpeed - 2, -maxHostSpeed + 2));
static_assert(hostSteppingAgrees(panSpeedSteps, maxHostSpeed - 2, maxHostSpeed + 2));
static_assert(hostSteppingAgrees(panSpeedSteps, INT32_MAX - 2, INT32_MAX));

} // namespace pwc
