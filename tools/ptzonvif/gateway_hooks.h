// What a front end that runs the gateway from outside (the Windows service)
// is told: `serving` once the gateway answers, with the way to make it leave
// from any thread (through its exit policy, the cameras' stops first);
// `ended` when it no longer takes that way, before the loop is gone.
#pragma once

#include <functional>

#include "exit_policy.h"

namespace ptzonvif {

struct GatewayHooks {
    std::function<void(std::function<void(const ptztools::WayOut &)> leave)> serving;
    std::function<void()> ended;
};

} // namespace ptzonvif
