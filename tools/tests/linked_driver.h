// The driver built into the test program, as a host would see it loaded.
#pragma once

#include "driver_library.h"

namespace ptztools {

inline const DriverApi &linkedDriver()
{
    static const DriverApi api{
        kivdll_init,    kivdll_release,     kivdll_getModelList, kivdll_getCapabilities,
        kivdll_getIcon, kivdll_handleEvent, kivdll_movePtz,      kivdll_execute};
    return api;
}

} // namespace ptztools
