#include "interface/driver_instance.h"

#include "control/telegram_frame.h"

namespace pwc {

void setAddress(DriverInstance &instance, int32_t address)
{
    instance.address = address;
    instance.frames = framesFor(instance);
}

} // namespace pwc
