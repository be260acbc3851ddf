// Numbered commands: focus drive, the refresh of the motion in progress,
// and the commands this camera accepts without a telegram.
#pragma once

#include <cstdint>

struct DriverInstance;

namespace pwc {

inline constexpr int32_t commandHandled = 0;
inline constexpr int32_t commandUnsupported = -1;
inline constexpr int32_t commandPresetOutOfRange = -2;

// Runs one command and returns its result code.
int32_t execute(DriverInstance &instance, int32_t command, int32_t value);

// Sends one focus telegram: positive value far, negative near, 0 stop.
void sendFocus(const DriverInstance &instance, int32_t value);

} // namespace pwc
