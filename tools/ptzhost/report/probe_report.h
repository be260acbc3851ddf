// Prints what `ptzhost describe` finds by probing a driver: the speed steps,
// the commands (and their value ranges against the declared presets) and the
// events that send a telegram.
#pragma once

#include <string>
#include <vector>

#include "capabilities.h"
#include "driver_library.h"
#include "host_report.h"

namespace ptztools {

void reportProbes(const DriverApi &driver, const Capabilities &caps, HostReport &report,
                  const std::vector<std::string> &extraEvents);

} // namespace ptztools
