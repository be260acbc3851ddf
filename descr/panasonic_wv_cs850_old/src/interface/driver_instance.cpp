#include "interface/driver_instance.h"

#include "control/telegram_frame.h"

namespace pwc {

void setAddress(DriverInstance &instance, int32_t address)
{
    instance.address = address;
    const AddressField field = addressField(address);
    instance.addressChars[0] = field.chars[0];
    instance.addressChars[1] = field.chars[1];
    instance.frames = framesFor(field);
}

} // namespace pwc
