// Prints what a driver says about itself (model list, capabilities) and, for
// `ptzhost describe`, what probing it found.
#pragma once

#include "capabilities.h"
#include "driver_library.h"
#include "host_report.h"

namespace ptztools {

// Prints the model list and the capabilities; returns the capabilities read.
Capabilities reportDescriptors(const DriverApi &driver, HostReport &report);

// Probes the driver and prints the speed steps, commands and events.
void reportProbes(const DriverApi &driver, const Capabilities &caps, HostReport &report,
                  const std::vector<std::string> &extraEvents);

} // namespace ptztools
