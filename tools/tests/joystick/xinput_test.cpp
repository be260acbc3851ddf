// XInput's polled states as readings: connecting, losing, button changes
// against the state before, and the sticks and triggers in the common form.
#include <gtest/gtest.h>

#include "xinput_pad.h"

namespace ptztools {
namespace {

constexpr std::uint16_t kA = 0x1000, kStart = 0x0010, kDpadDown = 0x0002;

TEST(JoystickXInput, StatesBecomeReadings)
{
    XInputPad pad(1);
    ControllerReading r = pad.take(std::nullopt);
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(r.lost);

    // Comes with A held: that is no press.
    r = pad.take(XInputPadState{kA, 0, 255, 32767, -32768, 0, 16384});
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.name, "XInput controller 2");
    EXPECT_EQ(r.buttons, std::vector<ButtonChange>{});
    EXPECT_EQ(r.axes.leftX, 1.0);
    EXPECT_EQ(r.axes.leftY, -1.0); // pulled fully back, held within range
    EXPECT_NEAR(r.axes.rightY, 0.5, 1e-4);
    EXPECT_EQ(r.axes.leftTrigger, 0.0);
    EXPECT_EQ(r.axes.rightTrigger, 1.0);

    r = pad.take(XInputPadState{static_cast<std::uint16_t>(kStart | kDpadDown)});
    EXPECT_EQ(r.buttons,
              (std::vector<ButtonChange>{
                  {PadButton::DpadDown, true}, {PadButton::Start, true}, {PadButton::A, false}}));
    EXPECT_EQ(r.axes, PadAxes{});
    r = pad.take(XInputPadState{kStart});
    EXPECT_EQ(r.buttons, (std::vector<ButtonChange>{{PadButton::DpadDown, false}}));

    r = pad.take(std::nullopt);
    EXPECT_FALSE(r.connected);
    EXPECT_TRUE(r.lost);
    EXPECT_EQ(r.axes, PadAxes{});
    EXPECT_FALSE(pad.take(std::nullopt).lost) << "lost once";

    // Back with Start still held: again no press.
    r = pad.take(XInputPadState{kStart});
    EXPECT_TRUE(r.connected);
    EXPECT_EQ(r.buttons, std::vector<ButtonChange>{});
}

} // namespace
} // namespace ptztools
