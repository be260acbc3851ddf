// A Windows COM port's error flags as the framing and parity errors the
// analysis counts: overruns are lost bytes, not a wrong baud rate.
#include <gtest/gtest.h>

#include "receive_error_flags.h"

namespace ptztools {
namespace {

TEST(ReceiveErrorFlags, FramingParityAndBreakCountOverrunsDoNot)
{
    using namespace comm_error;
    const struct {
        std::uint32_t flags;
        std::uint64_t errors;
    } cases[]{
        {0, 0},
        {kFraming, 1},
        {kParity, 1},
        {kBreak, 1},
        {kFraming | kParity, 2},
        {kFraming | kParity | kBreak, 3},
        {kOverrun, 0},
        {kReceiveQueueOverflow, 0},
        {kOverrun | kReceiveQueueOverflow | kFraming, 1},
        {0x0100 /* CE_TXFULL */ | kParity, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(framingOrParityErrors(c.flags), c.errors) << std::hex << c.flags;
}

} // namespace
} // namespace ptztools
