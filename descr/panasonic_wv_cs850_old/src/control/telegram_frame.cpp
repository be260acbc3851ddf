#include "control/telegram_frame.h"

#include "interface/driver_instance.h"

namespace pwc {

void writeHeader(const DriverInstance &instance, char group, char *buffer)
{
    writeHeader(addressField(instance.address), group, buffer);
}

} // namespace pwc
