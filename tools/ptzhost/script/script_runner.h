// Runs a host script line by line on a session. A bad line is reported with
// its number and skipped; nothing else stops the script.
#pragma once

#include <istream>

#include "host_report.h"
#include "host_session.h"

namespace ptztools {

// Stops early when the session is interrupted. Returns the number of lines
// that failed. A transmission failure (PortError)
// ends the run and is passed on.
int runScript(std::istream &script, HostSession &session, HostReport &report);

} // namespace ptztools
