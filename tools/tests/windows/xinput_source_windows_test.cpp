// The XInput source itself, on a Windows with no controller connected.
#include <gtest/gtest.h>

#include "controller_input.h"
#include "setup_error.h"

namespace ptztools {
namespace {

TEST(JoystickXInputSource, NoneConnectedReadsAsNoneAndSlotsBeyondXInputsAreRefused)
{
    for (std::optional<int> index : {std::optional<int>(), std::optional<int>(3)}) {
        auto source = openControllerSource(index);
        for (int poll = 0; poll < 3; ++poll) {
            ControllerReading reading = source->read();
            EXPECT_FALSE(reading.connected);
            EXPECT_FALSE(reading.lost);
            EXPECT_EQ(reading.axes, PadAxes{});
        }
    }
    EXPECT_THROW(openControllerSource(4), SetupError);
    EXPECT_THROW(openControllerSource(-1), SetupError);
}

} // namespace
} // namespace ptztools
