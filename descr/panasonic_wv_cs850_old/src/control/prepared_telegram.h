// Sending a telegram from one of the instance's prepared frames: a copy into
// a buffer local to the call, the code character, and the host's transmit
// function.
#pragma once

#include <cstdint>

#include "control/telegram_frame.h"
#include "interface/driver_instance.h"

namespace pwc {

inline void sendShortTelegram(const DriverInstance &instance, const ShortTelegramBuffer &frame,
                              char code)
{
    ShortTelegramBuffer telegram = frame;
    telegram[codePosition] = code;
    transmit(instance, telegram.data(), static_cast<int32_t>(telegram.size()));
}

} // namespace pwc
