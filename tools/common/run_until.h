// Runs the loop until a condition holds or the loop has nothing left to do.
// For set-up work (connecting, negotiating) before the loop's real run.
#pragma once

#include "asio.h"

namespace ptztools {

template <typename Condition> void runUntil(asio::io_context &io, Condition done)
{
    io.restart();
    while (!done() && io.run_one() != 0) {
    }
    io.restart();
}

} // namespace ptztools
