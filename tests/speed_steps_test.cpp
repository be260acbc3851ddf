// The 16 speed steps: the bisection and the lookup the driver uses, both
// against a plain nearest-entry search; the step boundaries; the stepped
// values.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "control/speed_steps.h"

namespace pwc::test {
namespace {

// Nearest entry by looking at every one; on a tie the higher index wins.
int32_t nearestByBruteForce(const std::array<int32_t, 16> &table, int64_t v)
{
    int32_t best = 0;
    for (int32_t i = 1; i < 16; ++i) {
        if (std::llabs(table[i] - v) <= std::llabs(table[best] - v)) {
            best = i;
        }
    }
    return best;
}

int32_t nearest(int32_t v) { return nearestStep(panSpeedSteps.entries.data(), 16, v); }

TEST(SpeedSteps, BisectionAndLookupAgreeWithBruteForceEverywhere)
{
    for (int32_t v = 0; v <= 13000; ++v) {
        const int32_t expected = nearestByBruteForce(panSpeedSteps.entries, v);
        ASSERT_EQ(nearest(v), expected) << "v=" << v;
        ASSERT_EQ(stepIndex(panSpeedSteps, static_cast<uint32_t>(v)), expected) << "v=" << v;
        ASSERT_EQ(stepIndex(tiltSpeedSteps, static_cast<uint32_t>(v)), expected) << "v=" << v;
    }
    for (int32_t v : {21474836, 21474837, INT32_MAX - 1, INT32_MAX}) {
        EXPECT_EQ(nearest(v), nearestByBruteForce(panSpeedSteps.entries, v)) << "v=" << v;
        EXPECT_EQ(stepIndex(panSpeedSteps, static_cast<uint32_t>(v)), 15) << "v=" << v;
    }
    EXPECT_EQ(stepIndex(panSpeedSteps, 1U << 31), 15); // the magnitude of INT32_MIN
}

TEST(SpeedSteps, IndexChangesAtTheStepBoundaries)
{
    const int32_t boundaries[] = {16,   34,   74,   210,  513,  954,  1514, 2241,
                                  3105, 4026, 5125, 6458, 7883, 9456, 11167};
    for (int32_t step = 1; step < 16; ++step) {
        const int32_t v = boundaries[step - 1];
        EXPECT_EQ(nearest(v - 1), step - 1) << "v=" << v - 1;
        EXPECT_EQ(nearest(v), step) << "v=" << v;
        EXPECT_EQ(panSpeedSteps.boundaries[static_cast<std::size_t>(step)],
                  static_cast<uint32_t>(v));
    }
}

TEST(SpeedSteps, NamedValues)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},    {15, 0},   {16, 1},     {33, 1},     {34, 2},
        {1201, 6}, {1514, 7}, {12024, 15}, {20000, 15}, {INT32_MAX, 15},
    };
    for (const auto &[v, index] : cases) {
        EXPECT_EQ(nearest(v), index) << "v=" << v;
    }
    static_assert(nearestStep(panSpeedSteps.entries.data(), 16, 1201) == 6);
}

TEST(SpeedSteps, StepSpeedKeepsTheSignAndStepsToItself)
{
    struct Case {
        int32_t hundredfold;
        int32_t index;
        int32_t stepped;
    };
    const Case cases[] = {
        {0, 0, 0},
        {3 * 100, 0, 1000},
        {-3 * 100, 0, -1000},
        {99, 0, 1000}, // below one host unit still moves at the slowest step
        {-1, 0, -1000},
        {120100, 6, 120100},
        {-120100, 6, -120100},
        {INT32_MAX, 15, 1202400},
        {INT32_MIN, 15, -1202400},
    };
    for (const Case &c : cases) {
        const SteppedSpeed s = stepSpeed(panSpeedSteps, c.hundredfold);
        EXPECT_EQ(s.index, c.index) << c.hundredfold;
        EXPECT_EQ(s.stepped, c.stepped) << c.hundredfold;
    }
    // A host speed steps without the detour through its hundredfold value
    // to where that value steps.
    for (int32_t host :
         {0, 3, -3, 15, 16, -34, 1201, -1514, 12024, 21474836, -21474837, INT32_MAX, INT32_MIN}) {
        const SteppedSpeed direct = stepHostSpeed(panSpeedSteps, host);
        const SteppedSpeed scaled = stepSpeed(panSpeedSteps, hundredfold(host));
        EXPECT_EQ(direct.index, scaled.index) << host;
        EXPECT_EQ(direct.stepped, scaled.stepped) << host;
    }
    for (int32_t i = 0; i < 16; ++i) {
        for (int32_t sign : {1, -1}) {
            const int32_t stepped = sign * tiltSpeedSteps.entries[i] * 100;
            const SteppedSpeed again = stepSpeed(tiltSpeedSteps, stepped);
            EXPECT_EQ(again.index, i);
            EXPECT_EQ(again.stepped, stepped);
        }
    }
}

TEST(SpeedSteps, DigitsAndHundredfold)
{
    const char digits[] = "0123456789ABCDEF";
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(speedDigit(i), digits[i]);
    }
    const std::pair<int32_t, int32_t> scaled[] = {
        {0, 0},
        {1201, 120100},
        {-1201, -120100},
        {21474836, 2147483600},
        {-21474836, -2147483600},
        {21474837, 2147483600},
        {INT32_MAX, 2147483600},
        {INT32_MIN, -2147483600},
    };
    for (const auto &[host, expected] : scaled) {
        EXPECT_EQ(hundredfold(host), expected) << host;
    }
}

} // namespace
} // namespace pwc::test
