#include "control/telegram_frame.h"

#include "interface/driver_instance.h"

namespace pwc {

void writeHeader(const DriverInstance &instance, char group, char *buffer)
{
    writeHeader(AddressField{{instance.addressChars[0], instance.addressChars[1]}}, group, buffer);
}

} // namespace pwc
