// The one rule from a magnitude (a stick's shaped deflection, an ONVIF
// velocity) to a speed step of the loaded driver: equal bands over (0, 1],
// each closed at its top.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "driver_probe.h"
#include "linked_driver.h"
#include "step_ladder.h"

namespace ptztools {
namespace {

std::optional<int> stepFor(const StepLadder &ladder, double magnitude)
{
    const auto rung = ladder.rungFor(magnitude);
    return rung ? std::optional<int>(rung->step) : std::nullopt;
}

TEST(StepLadder, EqualBandsOverTheMagnitudesEachClosedAtItsTop)
{
    const StepLadder ladder(probeSpeedSteps(linkedDriver(), Axis::Pan), std::nullopt);
    ASSERT_EQ(ladder.rungs().size(), 16u);
    const double inf = std::numeric_limits<double>::infinity();
    const auto above = [](double m) { return std::nextafter(m, 2.0); };
    const struct {
        double magnitude;
        std::optional<int> step;
    } cases[]{
        {0.0, std::nullopt},
        {-0.0, std::nullopt},
        {std::nan(""), std::nullopt},
        {1e-9, 0}, // however small, the slowest step
        {1.0 / 16, 0},
        {above(1.0 / 16), 1},
        {0.5, 7}, // the top of the eighth band
        {above(0.5), 8},
        {-0.5, 7}, // the sign is the direction's, not the step's
        {15.0 / 16, 14},
        {above(15.0 / 16), 15},
        {1.0, 15},
        {-1.0, 15},
        {1.5, 15}, // an overshooting stick
        {inf, 15},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stepFor(ladder, c.magnitude), c.step) << "magnitude " << c.magnitude;
    // The magnitude a step stands for, (k+1)/16, gives that step back; the
    // middle of its band too; and its host speed is the one the probe found.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(stepFor(ladder, (k + 1) / 16.0), k);
        EXPECT_EQ(stepFor(ladder, (k + 0.5) / 16.0), k);
        EXPECT_EQ(ladder.rungFor((k + 1) / 16.0)->speed,
                  *probeSpeedSteps(linkedDriver(), Axis::Pan).steps[k].first);
    }
}

// A driver that reaches three steps: the magnitudes in three bands.
TEST(StepLadder, ADriverWithFewerStepsSharesTheMagnitudesAmongThem)
{
    AxisSteps probed;
    probed.steps = {{0, 1, 99}, {1, std::nullopt, std::nullopt}, {4, 100, 4999}, {15, 5000, 9999}};
    const StepLadder ladder(probed, std::nullopt);
    const struct {
        double magnitude;
        int step;
    } cases[]{{0.01, 0}, {1.0 / 3, 0}, {0.34, 4}, {2.0 / 3, 4}, {0.67, 15}, {1.0, 15}};
    for (const auto &c : cases)
        EXPECT_EQ(stepFor(ladder, c.magnitude), c.step) << "magnitude " << c.magnitude;
    // Up to step 4 only: two bands.
    EXPECT_EQ(stepFor(StepLadder(probed, 4), 0.5), 0);
    EXPECT_EQ(stepFor(StepLadder(probed, 4), 0.51), 4);
}

} // namespace
} // namespace ptztools
