// From a stick's deflection to a speed step: the deadzone, the curves, and
// the steps of the loaded driver as the probe reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "driver_probe.h"
#include "linked_driver.h"
#include "setup_error.h"
#include "stick_mapping.h"
#include "telegram_decoder.h"

namespace ptztools {
namespace {

TEST(JoystickMapping, DeadzoneAndCurve)
{
    const StickShape linear{0.08, StickCurve::Linear};
    const StickShape exponential{0.08, StickCurve::Exponential};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double deflection;
        StickShape shape;
        double shaped;
    } cases[]{
        {0.0, linear, 0.0},
        {0.08, linear, 0.0},   // the edge of the deadzone is inside it
        {-0.079, linear, 0.0}, // on either side
        {0.54, linear, 0.5},
        {-0.54, linear, -0.5},
        {1.0, linear, 1.0},
        {1.3, linear, 1.0}, // an overshooting stick is full deflection
        {-1.0001, linear, -1.0},
        {nan, linear, 0.0},
        {0.08, exponential, 0.0},
        {0.54, exponential, std::expm1(1.5) / std::expm1(3.0)}, // fine near the centre
        {-1.0, exponential, -1.0},
        {0.5, {0.0, StickCurve::Linear}, 0.5},
        {0.6, {0.2, StickCurve::Linear}, 0.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "deflection " << c.deflection << ", deadzone " << c.shape.deadzone);
        EXPECT_NEAR(shapedDeflection(c.deflection, c.shape), c.shaped, 1e-9);
    }
}

// The step the driver sends for a host speed on the pan axis.
int panStepSent(int32_t speed)
{
    struct Sent {
        std::string bytes;
        static int32_t collect(void *context, const char *bytes, int32_t length)
        {
            static_cast<Sent *>(context)->bytes.assign(bytes, static_cast<std::size_t>(length));
            return length;
        }
    } sent;
    const DriverApi &driver = linkedDriver();
    DriverInstance *camera =
        driver.init(&sent, 0, "<parameter name='address'>1</parameter>", Sent::collect, 0);
    driver.movePtz(camera, speed, 0, 0);
    driver.release(camera);
    auto item = decodeOne(sent.bytes);
    const auto *telegram = std::get_if<Telegram>(&item);
    return telegram != nullptr && telegram->kind == TelegramKind::PanTilt ? telegram->motion.panStep
                                                                          : -1;
}

// Every rung read from the driver is a host speed that gives its own step,
// and the travel is shared evenly among them: full deflection gives the top.
TEST(JoystickMapping, LadderFromTheDriverGivesEachStepAndTheTopAtFullDeflection)
{
    const StepLadder ladder(probeSpeedSteps(linkedDriver(), Axis::Pan), std::nullopt);
    ASSERT_EQ(ladder.rungs().size(), 16u);
    for (std::size_t i = 0; i < ladder.rungs().size(); ++i) {
        const auto &rung = ladder.rungs()[i];
        EXPECT_EQ(rung.step, static_cast<int>(i));
        EXPECT_EQ(panStepSent(rung.speed), rung.step) << "host speed " << rung.speed;
        EXPECT_EQ(ladder.rungFor((static_cast<double>(i) + 0.5) / 16)->step, rung.step);
    }
    // The rule the gateway's velocities follow too: half the travel beyond
    // the deadzone is the top of the eighth band, step 7.
    EXPECT_EQ(ladder.rungFor(0.5)->step, 7);
    EXPECT_EQ(ladder.rungFor(0.51)->step, 8);
    EXPECT_FALSE(ladder.rungFor(0.0));
    EXPECT_EQ(ladder.rungFor(1e-6)->step, 0);
    EXPECT_EQ(ladder.rungFor(1.0)->step, 15);
    EXPECT_EQ(ladder.rungFor(-1.0)->step, 15);
    EXPECT_EQ(ladder.top().step, 15);

    const StepLadder slower(probeSpeedSteps(linkedDriver(), Axis::Tilt), 9);
    EXPECT_EQ(slower.rungFor(1.0)->step, 9);
    EXPECT_EQ(slower.rungFor(0.95)->step, 9);
    EXPECT_EQ(slower.rungFor(0.05)->step, 0);
}

// Another driver of the same interface that reaches fewer steps: only those
// are used, each taking an even share of the travel.
TEST(JoystickMapping, StepsTheDriverDoesNotReachAreLeftOut)
{
    AxisSteps probed;
    for (int step = 0; step <= 15; ++step)
        probed.steps.push_back({step, std::nullopt, std::nullopt});
    probed.steps[0] = {0, 1, 99};
    probed.steps[4] = {4, 100, 4999};
    probed.steps[15] = {15, 5000, kHighestProbedSpeed};
    const StepLadder ladder(probed, std::nullopt);
    EXPECT_EQ(ladder.rungs(), (std::vector<StepLadder::Rung>{{0, 1}, {4, 100}, {15, 5000}}));
    EXPECT_EQ(ladder.rungFor(0.2)->step, 0);
    EXPECT_EQ(ladder.rungFor(0.5)->step, 4);
    EXPECT_EQ(ladder.rungFor(0.7)->step, 15);
    EXPECT_EQ(StepLadder(probed, 14).top().step, 4);
    EXPECT_THROW(StepLadder(AxisSteps{}, std::nullopt), SetupError);
}

} // namespace
} // namespace ptztools
