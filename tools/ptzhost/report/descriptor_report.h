// Prints what a driver says about itself: its model list and capabilities.
#pragma once

#include "capabilities.h"
#include "driver_library.h"
#include "host_report.h"

namespace ptztools {

// Prints the model list and the capabilities; returns the capabilities read.
Capabilities reportDescriptors(const DriverApi &driver, HostReport &report);

} // namespace ptztools
