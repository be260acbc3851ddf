// Continuous pan/tilt and zoom motion, and its refresh.
#pragma once

#include <cstdint>

#include "interface/driver_instance.h"

namespace pwc {

// The motion routine past its idle check (below): steps and sends the axes
// that move or have just stopped, and keeps the motion. fromRefresh: pan
// and tilt are stored stepped values rather than host speeds. Returns 0,
// the result of kivdll_movePtz, so that the entry point can end in this
// call; a throwing transmit function is caught inside.
int32_t sendActiveMotion(DriverInstance &instance, int32_t pan, int32_t tilt, int32_t zoom,
                         bool fromRefresh) noexcept;

// Sends the pan/tilt telegram and the zoom telegram for the axes that move
// or have just stopped, and keeps the motion in the instance. Host speeds
// unless the refresh made the call, in which case pan and tilt are the
// stored stepped values. Inline, so that a host's call on an idle instance
// ends in the entry point itself. Returns 0, as sendActiveMotion.
inline int32_t sendMotion(DriverInstance &instance, int32_t pan, int32_t tilt,
                          int32_t zoom) noexcept
{
    const bool fromRefresh = instance.refreshing;
    instance.refreshing = false;
    // An idle instance told to stay idle sends nothing, and its stored
    // motion is zero already.
    if ((pan | tilt | zoom | instance.lastPan | instance.lastTilt | instance.lastZoom) == 0) {
        return 0;
    }
    return sendActiveMotion(instance, pan, tilt, zoom, fromRefresh);
}

// Sends the kept motion again; does nothing on an idle instance.
void refresh(DriverInstance &instance) noexcept;

} // namespace pwc
