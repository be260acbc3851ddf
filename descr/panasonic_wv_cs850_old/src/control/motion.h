// Continuous pan/tilt and zoom motion, and its refresh.
#pragma once

#include <cstdint>

struct DriverInstance;

namespace pwc {

// Sends the pan/tilt telegram and the zoom telegram for the axes that move
// or have just stopped, and keeps the motion in the instance. Host speeds
// unless the refresh made the call, in which case pan and tilt are the
// stored stepped values.
void sendMotion(DriverInstance &instance, int32_t pan, int32_t tilt, int32_t zoom);

// Sends the kept motion again; does nothing on an idle instance.
void refresh(DriverInstance &instance);

} // namespace pwc
