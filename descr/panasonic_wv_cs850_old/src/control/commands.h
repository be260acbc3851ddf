// Numbered commands: focus drive, the refresh of the motion in progress,
// and the commands this camera accepts without a telegram.
#pragma once

#include <cstdint>

struct DriverInstance;

namespace pwc {

// Runs one command and returns its result code (KivdllResult).
int32_t execute(DriverInstance &instance, int32_t command, int32_t value);

// Sends one focus telegram: positive value far, negative near, 0 stop.
void sendFocus(const DriverInstance &instance, int32_t value);

} // namespace pwc
