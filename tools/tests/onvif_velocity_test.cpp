// The generic velocity space on the driver's own step table, and the
// timeouts clients give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driver_probe.h"
#include "panasonic_wv_cs850_old.h"
#include "step_ladder.h"
#include "velocity_map.h"
#include "xs_duration.h"
#include "xs_float.h"

namespace ptzonvif {
namespace {

ptztools::DriverApi linkedDriver()
{
    return {kivdll_init,    kivdll_release,     kivdll_getModelList, kivdll_getCapabilities,
            kivdll_getIcon, kivdll_handleEvent, kivdll_movePtz,      kivdll_execute};
}

TEST(VelocityMap, MagnitudeOneIsTheTopStepAndEveryStepIsReached)
{
    const ptztools::DriverApi driver = linkedDriver();
    const VelocityMap map(probeSpeedSteps(driver, ptztools::Axis::Pan),
                          probeSpeedSteps(driver, ptztools::Axis::Tilt));
    ASSERT_EQ(map.panSpeeds().size(), 16u);
    // The host speed each velocity gives must land on the step the driver
    // assigns it: checked against the probe's own ranges.
    const auto pan = probeSpeedSteps(driver, ptztools::Axis::Pan);
    const auto top = pan.steps.back();
    EXPECT_GE(map.pan(1.0), *top.first);
    EXPECT_LE(map.pan(1.0), *top.last);
    EXPECT_EQ(map.pan(-1.0), -map.pan(1.0));
    EXPECT_EQ(map.tilt(1.0), map.pan(1.0));
    const auto slowest = pan.steps.front();
    EXPECT_GE(map.pan(0.001), *slowest.first);
    EXPECT_LE(map.pan(0.001), *slowest.last);
    EXPECT_EQ(map.pan(0.0), 0);
    // Sixteen equal bands: 0.5 is the eighth step (index 7), just above it the ninth.
    EXPECT_GE(map.pan(0.5), *pan.steps[7].first);
    EXPECT_LE(map.pan(0.5), *pan.steps[7].last);
    EXPECT_GE(map.pan(0.51), *pan.steps[8].first);
    // The same steps as the joystick's for the same magnitudes: one rule.
    const ptztools::StepLadder stick(pan, std::nullopt);
    for (double magnitude : {0.001, 1.0 / 16, 0.07, 0.5, 0.51, 0.9375, 0.95, 1.0})
        EXPECT_EQ(map.pan(magnitude), stick.rungFor(magnitude)->speed) << magnitude;
    // Monotonic over the whole range.
    int32_t previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const int32_t speed = map.pan(i / 100.0);
        EXPECT_GE(speed, previous) << i;
        previous = speed;
    }
}

TEST(VelocityMap, ZoomFollowsTheSignOnly)
{
    EXPECT_EQ(VelocityMap::zoom(0.3), 1);
    EXPECT_EQ(VelocityMap::zoom(1.0), 1);
    EXPECT_EQ(VelocityMap::zoom(-0.01), -1);
    EXPECT_EQ(VelocityMap::zoom(0.0), 0);
    EXPECT_EQ(VelocityMap::zoom(std::nan("")), 0);
}

TEST(Duration, ReadsTimeoutsAndRefusesWhatIsNoDuration)
{
    using std::chrono::milliseconds;
    struct Case {
        const char *text;
        std::optional<milliseconds> expected;
    } cases[] = {
        {"PT1S", milliseconds(1000)},
        {"PT0.5S", milliseconds(500)},
        {"PT1M30S", milliseconds(90000)},
        {"PT1H", milliseconds(3600000)},
        {"P1D", milliseconds(86400000)},
        {"P2DT1S", milliseconds(86400000)}, // capped at a day
        {"PT0S", milliseconds(0)},
        {"-PT1S", std::nullopt},
        {"PT", std::nullopt},
        {"P", std::nullopt},
        {"1S", std::nullopt},
        {"PT1.2.3S", std::nullopt},
        {"PT.S", std::nullopt},
        {"P1M", std::nullopt}, // months have no fixed length
        {"PT1S1M", std::nullopt},
        {"PT99999999999999S", std::nullopt},
        // Each unit once, in order, T only before a time part, a fraction
        // only on the seconds.
        {"PT1S1S", std::nullopt},
        {"PT1H1H", std::nullopt},
        {"PT1M1H", std::nullopt},
        {"P1DT", std::nullopt},
        {"PTT1S", std::nullopt},
        {"P1D1D", std::nullopt},
        {"PT1.5M", std::nullopt},
        {"P1H", std::nullopt},
        {"PT1S ", std::nullopt},
        {"PT+1S", std::nullopt},
        {"PT.5S", milliseconds(500)},
        {"PT1.S", milliseconds(1000)},
        {"P1DT1H1M1.25S", milliseconds(86400000)},
        {"PT1H1M1.25S", milliseconds(3661250)},
        {"PT0.0005S", milliseconds(1)},
        {"PT0.0004999S", milliseconds(0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseDuration(c.text), c.expected) << c.text;
}

TEST(XsFloat, ReadsTheSchemaGrammarAndNothingElse)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *text;
        std::optional<double> expected;
    } cases[] = {
        {"0.5", 0.5},
        {"+0.5", 0.5},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1.", 1.0},
        {"1", 1.0},
        {"+1", 1.0},
        {"5E-1", 0.5},
        {"5e-1", 0.5},
        {"0.05e+1", 0.5},
        {"-0", -0.0},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"INF", inf},
        {"+INF", inf},
        {"-INF", -inf},
        {"", std::nullopt},
        {"+", std::nullopt},
        {".", std::nullopt},
        {"+.e1", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", std::nullopt},
        {"inf", std::nullopt},
        {"Infinity", std::nullopt},
        {"nan", std::nullopt},
        {"0x1p-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5.", std::nullopt},
        {"1e1.5", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto value = parseXsFloat(c.text);
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.text;
        if (value) {
            EXPECT_EQ(*value, *c.expected) << c.text;
            EXPECT_EQ(std::signbit(*value), std::signbit(*c.expected)) << c.text;
        }
    }
    EXPECT_TRUE(std::isnan(parseXsFloat("NaN").value_or(0)));
}

} // namespace
} // namespace ptzonvif
