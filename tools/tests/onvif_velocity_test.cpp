// The generic velocity space on the driver's own step table, and the
// timeouts clients give.
#include <gtest/gtest.h>

#include <cmath>

#include "driver_probe.h"
#include "panasonic_wv_cs850_old.h"
#include "velocity_map.h"
#include "xs_duration.h"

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
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseDuration(c.text), c.expected) << c.text;
}

} // namespace
} // namespace ptzonvif
